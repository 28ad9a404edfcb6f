#pragma once
// Screenshots of the scene.
#include <string>

#include "engine/render/TextEngine.h"

namespace Engine {

class App;
class Node;
class SdlRenderer;
struct Viewport;

// Draws `root` once through the renderer as the app would (the same draw list) and returns the picture.
// The renderer's output should have the viewport's size. Null when reading the picture back fails.
SurfacePtr RenderToSurface(const Node& root, const Viewport& viewport, SdlRenderer& renderer,
                           Color clearColor);

// Draws the app's scene as it stands now through `renderer` and writes it as a PNG file.
bool WriteScreenshot(App& app, SdlRenderer& renderer, const std::string& path, std::string* error = nullptr);

}  // namespace Engine
