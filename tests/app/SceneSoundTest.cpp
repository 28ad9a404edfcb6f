/*
 * Checks that a screen with a SceneSound component plays the popup clip on opening and the close
 * clip on closing, and that a screen without one stays silent. The fixture adds the configs, the
 * sounds and a small test layout to the content folder before the loader is initialised again.
 */
#include <gmock/gmock.h>

#include "AppFixture.h"
#include "app/screens/LoadingScene.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/AudioHelper.h"
#include "platform/AudioDevice.h"

namespace AppTest {
namespace {

class SceneSoundTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        for (const char* folder : {"Configs", "Sounds"})
            fs::copy(fs::path(SPADES_BINARY_DIR) / "assets" / folder, content_ / folder,
                     fs::copy_options::recursive);
        WriteFile(
            content_ / "Layouts/Sound.layout",
            R"({"name": "Sound", "size": [400, 300], "components": [{"type": "BaseScene"}, {"type": "SceneSound"}]})");
        Quillmere::Helpers::LoaderHelper::Instance().Init();
    }
};

TEST_F(SceneSoundTest, OpeningAndClosingPlayTheirClips) {
    auto& sound = Quillmere::Helpers::AudioHelper::GetSound();
    const auto& config = Spades::AudioConfig::Load();
    ASSERT_TRUE(config.Popup);
    ASSERT_TRUE(config.Close);
    // Counts the sources that hold this very clip and are still playing, so finished ones do not
    // count.
    auto playing = [&sound](const Quillmere::Helpers::AudioClipPtr& clip) {
        int n = 0;
        for (const auto& source : sound.soundEffects)
            if (source->clip == clip && source->IsPlaying()) ++n;
        return n;
    };
    Default().Navigation("Layouts/Play");  // no sound of its own
    Frames(2);
    EXPECT_EQ(playing(config.Popup), 0);
    Default().Popup("Layouts/Sound");
    // No frame runs in between: the clip starts within the Popup call.
    EXPECT_EQ(playing(config.Popup), 1);
    EXPECT_EQ(playing(config.Close), 0);
    Default().Close();
    EXPECT_EQ(playing(config.Close), 1);
}

}  // namespace
}  // namespace AppTest
