#pragma once
// What the node tree asks of a renderer, and how sprites reach it.
//
// The engine walks the tree, computes every quad's corners in window pixels and hands the renderer plain
// commands: coloured or textured quads (nine-slices arrive already cut into quads) and text in a rotated
// rectangle. Renderers (SDL_Renderer, headless) live in engine/render/ and engine/sdl/.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"

namespace Engine {

// How the reference canvas (scene units) sits in the window (pixels).
struct Viewport {
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kReferenceHeight = 2400;

    int windowWidth = 1080;  // pixels
    int windowHeight = 2400;
    RectI safeArea{0, 0, 1080, 2400};                   // pixels, y down from the window's top-left corner
    float scale = 1;                                    // pixels per scene unit
    Vec2 sceneSize{kReferenceWidth, kReferenceHeight};  // the whole window in scene units

    // The reference canvas fitted inside the safe area; the scene covers the whole window.
    static Viewport Fit(int windowWidth, int windowHeight, std::optional<RectI> safeArea = std::nullopt);

    // Scene units (origin bottom-left of the window, y up) to window pixels (origin top-left, y down).
    Vec2 SceneToWindow(Vec2 p) const { return {p.x * scale, windowHeight - p.y * scale}; }
    Vec2 WindowToScene(Vec2 px) const { return {px.x / scale, (windowHeight - px.y) / scale}; }
    Affine SceneToWindowTransform() const {
        return {scale, 0, 0, -scale, 0, static_cast<float>(windowHeight)};
    }
    // The safe area in scene units.
    Rect SafeAreaScene() const;
};

// A picture known to the renderer. id 0 means "no texture" (solid colour).
struct TextureInfo {
    std::uint32_t id = 0;
    int width = 0;
    int height = 0;
    bool Valid() const { return id != 0; }
};

// A sprite: a region of a texture (the whole texture for a plain picture, one frame of an atlas).
struct Sprite {
    TextureInfo texture;
    Rect source;  // texture pixels, y down from the texture's top-left corner
    // Nine-slice borders carried by the sprite itself (pixels); ImagePart borders win when set.
    float borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
};

// One quad. Corners in window pixels: top-left, top-right, bottom-right, bottom-left of the picture.
struct QuadCommand {
    TextureInfo texture;  // invalid: fill with the colour
    Rect source;          // texture pixels
    Vec2 corners[4];
    Color color = Color::White();  // tint, opacity included
    std::optional<RectI> clip;     // window pixels
};

// Text laid out inside a rectangle. Corners as for quads (the rectangle's top-left, top-right,
// bottom-right, bottom-left in window pixels; rotated when the node is rotated).
struct TextCommand {
    std::string text;
    std::string font;
    float pixelSize = 16;  // glyph height in pixels
    Color color = Color::White();
    HAlign align = HAlign::Center;
    VAlign valign = VAlign::Middle;
    bool wrap = true;
    bool bold = false;
    Vec2 corners[4];
    std::optional<RectI> clip;
};

class DrawList;

class Renderer {
  public:
    virtual ~Renderer() = default;

    // A renderer whose picture stays between frames may draw a frame as the changes from the one on
    // screen: `shown` is the list that made that picture, `next` the new one; the result must be the very
    // picture a whole frame of `next` gives. False when it does not (the caller then draws the whole frame).
    virtual bool DrawChanges(const DrawList& /*shown*/, const DrawList& /*next*/, Color /*clearColor*/) {
        return false;
    }

    virtual void BeginFrame(const Viewport& viewport, Color clearColor) = 0;
    virtual void DrawQuad(const QuadCommand& quad) = 0;
    virtual void DrawText(const TextCommand& text) = 0;
    // Finishes the frame and shows it.
    virtual void EndFrame() = 0;

    // The texture for a key (a file path, a bundle entry, ...), made on first use from the encoded picture
    // (PNG or JPEG bytes) that `load` returns. An invalid texture when loading or decoding fails.
    virtual TextureInfo GetTexture(std::string_view key,
                                   const std::function<std::optional<std::vector<std::uint8_t>>()>& load) = 0;
    // Forgets every texture (e.g. after content changed); later GetTexture calls load again.
    virtual void ClearTextures() = 0;
    // Several pictures wanted at once (a screen's first frame): the renderer may decode them side by side
    // on other threads and make their textures now, so that the GetTexture calls that follow find them.
    // Keys it already has are skipped. The default does nothing (GetTexture decodes them one by one).
    struct EncodedPicture {
        std::string key;
        std::vector<std::uint8_t> bytes;
    };
    virtual void PrepareTextures(std::vector<EncodedPicture>& /*pictures*/) {}
    // Whether a texture for the key was made already (or its picture failed): GetTexture would not decode
    // it again. False when the renderer does not say.
    virtual bool HasTexture(std::string_view /*key*/) const { return false; }

    // What the renderer keeps cached: picture textures and text textures, with their pixel bytes (4 per
    // pixel) where the renderer holds pixels.
    struct CacheUse {
        std::size_t pictures = 0;
        std::size_t pictureBytes = 0;
        std::size_t texts = 0;
        std::size_t textBytes = 0;
    };
    virtual CacheUse Caches() const { return {}; }
    // Frees every cached picture and text texture and returns what was freed; whatever is still shown is
    // made again when it is next drawn.
    virtual CacheUse FreeCaches() {
        const CacheUse freed = Caches();
        ClearTextures();
        return freed;
    }

    // Size of a text in pixels as DrawText would lay it out (maxWidth <= 0: one line, no wrapping).
    virtual Vec2 MeasureText(std::string_view text, std::string_view font, float pixelSize, bool bold,
                             float maxWidth) = 0;
};

// Turns a sprite address into a sprite, loading its texture through the renderer. The content layer
// installs one built on its asset catalog (atlases, bundles); the default reads plain files.
using SpriteResolver = std::function<std::optional<Sprite>(std::string_view address, Renderer& renderer)>;

// Resolves sprite addresses and keeps the results for the run (until Clear).
class SpriteCache {
  public:
    SpriteCache();
    void SetResolver(SpriteResolver resolver);
    // Null when the address is empty or cannot be resolved (logged once per address).
    const Sprite* Find(std::string_view address, Renderer& renderer);
    void Clear();
    // While deferring, Find does not resolve an address it does not know: it notes it and returns null.
    // EndDeferring hands back the addresses noted (each once); Prepare gets their pictures decoded
    // together (Renderer::PrepareTextures) before they are resolved one by one.
    void BeginDeferring();
    std::vector<std::string> EndDeferring();
    void Prepare(const std::vector<std::string>& addresses, Renderer& renderer);
    // The default resolver: the address is a file path under `root` (as it stands when root is empty).
    static SpriteResolver FileResolver(std::string root);

  private:
    SpriteResolver resolver_;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::optional<Sprite>, Hash, std::equal_to<>> entries_;
    bool deferring_ = false;
    std::vector<std::string> deferred_;
};

}  // namespace Engine
