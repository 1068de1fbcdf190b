#pragma once

// The sample skin the build draws beside the program, with all four layouts of one language loaded
// (ZEB_SAMPLE_SKINS names its folder). Test fixtures derive from it to reach the members directly.

#include "core/skin/layout_loader.h"
#include "gui/skin/skin_image.h"
#include "platform/api/private_profile.h"
#include "support/recording_sinks.h"

namespace zeb::test {

struct SampleSkin {
    explicit SampleSkin(Language language) {
        state.skinsDir = ZEB_SAMPLE_SKINS;
        state.language = language;
        loader.LoadMainLayout();
        loader.LoadColorLayout();
        loader.LoadAdvancedLayout();
        loader.LoadWarningLayout();
    }

    AppState state;
    SkinLayout layout;
    platform::PrivateProfile ini;
    RecordingMessageSink messages;
    RecordingCloseSink close;
    SkinLayoutLoader loader{ini, state, layout, messages, close};
    gui::SkinImageStore images{ZEB_SAMPLE_SKINS};
};

} // namespace zeb::test
