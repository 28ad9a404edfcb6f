/*
 * Draws a scene as one whole frame and takes the picture from the renderer, to return it or save
 * it as PNG.
 */
#include "engine/sdl/Screenshot.h"

#include "engine/App.h"
#include "engine/DrawList.h"
#include "engine/render/Image.h"
#include "engine/sdl/SdlRenderer.h"

namespace Engine {

SurfacePtr RenderToSurface(const Node& root, const Viewport& viewport, SdlRenderer& renderer,
                           Color clearColor) {
    SpriteCache sprites;
    DrawList list;
    list.Build(root, viewport, &renderer, &sprites);
    renderer.BeginFrame(viewport, clearColor);
    list.Submit(renderer);
    // Must come before EndFrame, which reads the pixels only when asked beforehand, after the last
    // batch and before presenting.
    renderer.CaptureNextFrame();
    renderer.EndFrame();
    return renderer.TakeCapture();
}

bool WriteScreenshot(App& app, SdlRenderer& renderer, const std::string& path, std::string* error) {
    DrawList list;
    list.Build(app.Root(), app.GetViewport(), &renderer, &app.Sprites());
    renderer.BeginFrame(app.GetViewport(), Color::Black());
    list.Submit(renderer);
    renderer.CaptureNextFrame();
    renderer.EndFrame();
    auto picture = renderer.TakeCapture();
    // Null when the output has no size, or the surface or the read fails; only a failed read logs
    // SDL's reason.
    if (!picture) {
        if (error) *error = "the picture could not be read back";
        return false;
    }
    return SavePng(picture.get(), path, error);
}

}  // namespace Engine
