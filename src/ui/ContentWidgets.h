#pragma once
// Layout component types of the content layer, for "components": [{"type": ..., ...}] in ".layout" files:
//   {"type": "CatalogImage", "atlasedSprite": "PlaySceneAtlas[di]", "normalSprite": "Textures/x.png"}
//   {"type": "CatalogSpriteRenderer", "atlasedSprite": ..., "normalSprite": ...}
//   {"type": "LocalizationLabel", "key": "new_game", "path": "", "ToUpper": false, "TMP": false,
//    "EmojiSupport": false, "label": "Child/Path"}
//   {"type": "LocalizationImage", "key": "...", "path": ""}
//   {"type": "RoundLabel", "point": [0, -300], "single_angle": 8, "template": "Template", "text": ""}
//   {"type": "LocalizationRoundLabel", "key": "...", "path": ""}
// Unknown properties are rejected, so a misspelt one fails the layout with its node path.
namespace Quillmere::UI::UIs {

// Registers the types above with the layout builder (once; later calls do nothing).
void RegisterContentWidgets();

}  // namespace Quillmere::UI::UIs
