// spades-atlas: the asset build's picture tool.
//
//   spades-atlas pack --out DIR/Name [--pad N] [--max SIZE] [--meta META.json] sprite.png...
//       Packs the pictures into DIR/Name.png and writes the frame table DIR/Name.json:
//       {"frames": {"<sprite>": {"x":..,"y":..,"w":..,"h":.., "border":[l,t,r,b]}}, "meta": {...}}.
//       A sprite is named by its file name without ".png". META may give nine-slice borders and
//       aliases (other names for the same pixels): {"borders": {"btn": [l,t,r,b]}, "aliases": {"b": "a"}}.
//   spades-atlas jpeg IN.png OUT.jpg [QUALITY]
//       Writes a picture as JPEG (thumbnails).
//
// Exits 0 on success, 2 with one line on stderr for bad arguments or unreadable pictures.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Packer.h"

namespace {

// Lets unique_ptr free surfaces through SDL. Pack and Jpeg can therefore return early on any error
// without a cleanup path of their own.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Returns the exit code 2, so a caller can write `return Fail(...)` and the code travels unchanged
// through main to the shell.
int Fail(const std::string& message) {
    std::fprintf(stderr, "spades-atlas: %s\n", message.c_str());
    return 2;
}

// Returns null when either the loading or the conversion fails; the caller then asks IMG_GetError
// for the reason. The conversion matters because Pixel treats each pixel as one 32-bit value,
// which a palette or 24-bit picture would not satisfy.
Surface LoadRgba(const std::string& path) {
    Surface loaded(IMG_Load(path.c_str()));
    if (!loaded) return nullptr;
    return Surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

// The pitch counts bytes, so the row offset is added to a byte pointer and only then is x added in
// whole pixels. With a pitch of 256, pixel (3, 2) lies at byte 2 * 256 + 3 * 4 = 524. The position
// must lie inside a surface of 4-byte pixels.
Uint32* Pixel(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch) + x;
}

// Copies the sprite into the atlas at (x, y) and repeats its outermost pixels into a one-pixel ring
// around it, so that filtered sampling at the sprite's edge never picks up a neighbour.
void Place(SDL_Surface* atlas, SDL_Surface* sprite, int x, int y, bool extrude) {
    // Raw copying keeps colour and alpha exactly as they are in the sprite, where a blit could
    // blend them with the atlas.
    for (int sy = 0; sy < sprite->h; ++sy)
        for (int sx = 0; sx < sprite->w; ++sx) *Pixel(atlas, x + sx, y + sy) = *Pixel(sprite, sx, sy);
    // The ring needs at least one free pixel on every side, so the caller passes extrude only for
    // a padding of 1 or more.
    if (!extrude) return;
    // The loops run one pixel past the sprite on each side, and clamping finds the nearest edge
    // pixel. For a sprite 10 wide, column -1 takes column 0 and column 10 takes column 9; the
    // corner (-1, -1) takes pixel (0, 0).
    for (int sy = -1; sy <= sprite->h; ++sy) {
        for (int sx = -1; sx <= sprite->w; ++sx) {
            if (sx >= 0 && sx < sprite->w && sy >= 0 && sy < sprite->h) continue;
            const int cx = std::clamp(sx, 0, sprite->w - 1);
            const int cy = std::clamp(sy, 0, sprite->h - 1);
            *Pixel(atlas, x + sx, y + sy) = *Pixel(sprite, cx, cy);
        }
    }
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
    // Leave an unchanged file alone so that what depends on it does not rebuild.
    std::ifstream in(path, std::ios::binary);
    if (in) {
        // Both streams are binary, so the comparison is byte for byte with no newline translation.
        std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (old == text) return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // If the file could not be opened, the stream is already in a failed state, the write does
    // nothing and this gives false.
    return static_cast<bool>(out);
}

// Reads the options, loads the pictures, lets Atlas::Pack choose the positions, then copies the
// pixels and writes the two files. The checks of options, borders and aliases all come before the
// first write, so a bad argument leaves existing output untouched.
int Pack(const std::vector<std::string>& args) {
    std::string out;
    std::string metaPath;
    int pad = 2;
    int maxSize = 4096;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves the loop's own index on to the value, so the loop does not see it again as a file.
        // For `--pad 4 a.png`, i goes from 0 to 1 here and the loop continues at 2. Gives nothing
        // when the option is the last argument.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (a == "--out" || a == "--pad" || a == "--max" || a == "--meta") {
            auto v = value();
            if (!v) return Fail(a + " needs a value");
            // std::stoi throws both for text that is no number and for a number too large for int;
            // both end in the same message.
            try {
                if (a == "--out") out = *v;
                if (a == "--meta") metaPath = *v;
                if (a == "--pad") pad = std::stoi(*v);
                if (a == "--max") maxSize = std::stoi(*v);
            } catch (const std::exception&) {
                return Fail(a + " needs a number, not '" + *v + "'");
            }
        } else if (!a.empty() && a[0] == '-') {
            return Fail("unknown option " + a);
        } else {
            files.push_back(a);
        }
    }
    if (out.empty()) return Fail("pack needs --out");
    // Atlas::Pack tries widths from 64 upwards in steps of 64, so a smaller maximum would leave it
    // no width to try.
    if (pad < 0 || pad > 64 || maxSize < 64 || maxSize > 16384) return Fail("--pad or --max out of range");

    nlohmann::json meta = nlohmann::json::object();
    if (!metaPath.empty()) {
        std::ifstream in(metaPath);
        if (!in) return Fail("cannot read " + metaPath);
        // With exceptions switched off, a syntax error gives a discarded value instead of a throw.
        meta = nlohmann::json::parse(in, nullptr, false);
        if (meta.is_discarded() || !meta.is_object()) return Fail(metaPath + " is not a JSON object");
    }

    // The map owns the pixels while the items carry only names and sizes for the packer; the name
    // joins the two again later.
    std::map<std::string, Surface> sprites;
    std::vector<Atlas::PackItem> items;
    for (const std::string& file : files) {
        const std::string name = std::filesystem::path(file).stem().string();
        // Folders are not part of the name: `a/card.png` and `b/card.png` would both be "card" and
        // claim the same entry in the frame table.
        if (sprites.count(name)) return Fail("two sprites named " + name);
        Surface s = LoadRgba(file);
        if (!s) return Fail("cannot read " + file + ": " + IMG_GetError());
        // The size must be read before the surface is moved into the map, since s is empty
        // afterwards.
        items.push_back({name, s->w, s->h});
        sprites.emplace(name, std::move(s));
    }

    // Fills x and y of the items in place. A single 100x50 sprite with padding 2 needs 104x54:
    // width 64 is too narrow, width 128 gives a height of 54 rounded up to 56, and wider ones only
    // add area. The atlas is 128x56 with the sprite at (2, 2).
    const auto size = Atlas::Pack(items, pad, maxSize);
    if (!size)
        return Fail("the sprites of " + out + " do not fit into " + std::to_string(maxSize) + " pixels");

    Surface atlas(SDL_CreateRGBSurfaceWithFormat(0, size->width, size->height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!atlas) return Fail(std::string("cannot make the atlas surface: ") + SDL_GetError());
    SDL_FillRect(atlas.get(), nullptr, 0);

    nlohmann::ordered_json frames = nlohmann::ordered_json::object();
    // The ordered JSON keeps insertion order, so sorting by name makes the table independent of
    // the order of the files on the command line.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    const nlohmann::json borders = meta.value("borders", nlohmann::json::object());
    for (const Atlas::PackItem& item : items) {
        Place(atlas.get(), sprites[item.name].get(), item.x, item.y, pad >= 1);
        nlohmann::ordered_json frame = {{"x", item.x}, {"y", item.y}, {"w", item.w}, {"h", item.h}};
        if (borders.contains(item.name)) {
            const auto& b = borders[item.name];
            if (!b.is_array() || b.size() != 4) return Fail("border of " + item.name + " needs four numbers");
            frame["border"] = b;
        }
        frames[item.name] = frame;
    }
    // Aliases follow the sprites so that every packed name is already in the table. An alias gets
    // a copy of its target's whole frame, border included, and adds no pixels.
    const nlohmann::json aliases = meta.value("aliases", nlohmann::json::object());
    for (const auto& [alias, target] : aliases.items()) {
        if (!target.is_string() || !frames.contains(target.get<std::string>()))
            return Fail("alias " + alias + " names no sprite");
        frames[alias] = frames[target.get<std::string>()];
    }

    const std::filesystem::path outPath(out);
    std::error_code ec;
    // An error here is not reported by itself: a folder that is still missing shows up when the
    // PNG is saved. For a bare name without a folder the parent path is empty and there is nothing
    // to create.
    std::filesystem::create_directories(outPath.parent_path(), ec);
    // The ending is appended, not swapped in, so a name with a dot such as `ui.v2` becomes
    // `ui.v2.png`.
    const std::string png = out + ".png";
    if (IMG_SavePNG(atlas.get(), png.c_str()) != 0)
        return Fail("cannot write " + png + ": " + IMG_GetError());
    // The image entry holds the file name without its folder: `out/cards` gives "cards.png".
    nlohmann::ordered_json doc = {
        {"frames", frames},
        {"meta", {{"image", outPath.filename().string() + ".png"}, {"w", size->width}, {"h", size->height}}}};
    if (!WriteText(out + ".json", doc.dump(1) + "\n")) return Fail("cannot write " + out + ".json");
    return 0;
}

// Quality is optional and defaults to 90. The format stores no alpha, so transparency in the
// source picture is not kept.
int Jpeg(const std::vector<std::string>& args) {
    if (args.size() < 2 || args.size() > 3) return Fail("usage: jpeg IN.png OUT.jpg [QUALITY]");
    int quality = 90;
    if (args.size() == 3) {
        try {
            quality = std::stoi(args[2]);
        } catch (const std::exception&) {
            return Fail("quality must be a number");
        }
    }
    Surface s = LoadRgba(args[0]);
    if (!s) return Fail("cannot read " + args[0] + ": " + IMG_GetError());
    if (IMG_SaveJPG(s.get(), args[1].c_str(), quality) != 0)
        return Fail("cannot write " + args[1] + ": " + IMG_GetError());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Fail("usage: spades-atlas pack|jpeg ...");
    const std::string command = argv[1];
    // With the command alone, both pointers are equal and the list is empty; the check of argc
    // above keeps argv + 2 from passing the end.
    const std::vector<std::string> args(argv + 2, argv + argc);
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    int rc = 2;
    if (command == "pack")
        rc = Pack(args);
    else if (command == "jpeg")
        rc = Jpeg(args);
    else
        rc = Fail("unknown command " + command);
    // The surfaces belong to Pack and Jpeg and are freed when those return, before the library is
    // shut down here.
    IMG_Quit();
    return rc;
}
