/*
 * Each override appends its own name to `calls` and, where it takes arguments, also stores them in
 * a vector of their own, so a test can check both the order of calls and what each got. The
 * methods that ask something return the answer fields exactly as the test left them. count() and
 * actions() both read the one `calls` log. actions() leaves out invalidate,
 * invalidateRepaintRegion and updateNow, so tests of user actions do not depend on how often the
 * window is repainted.
 */
#pragma once

// A double of the main window's window layer: records every call in order, answers the questions with
// values the test sets.

#include "core/ui/main_window_actions.h"

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zeb::test {

class RecordingMainWindowActions : public MainWindowActions {
public:
    void invalidate(RepaintArea area) override {
        // WholeWindow is logged as "invalidate" and any other area as "invalidateRepaintRegion",
        // so count() can tell the two apart.
        calls.push_back(area == RepaintArea::WholeWindow ? "invalidate" : "invalidateRepaintRegion");
    }
    void updateNow() override { calls.push_back("updateNow"); }
    Point windowScreenOrigin() const override { return screenOrigin; }
    void startWindowDrag(Point client) override {
        calls.push_back("startWindowDrag");
        dragPoints.push_back(client);
    }
    void minimise() override { calls.push_back("minimise"); }
    void hideToTray() override { calls.push_back("hideToTray"); }
    WriteOutcome writeAllSettings() override {
        calls.push_back("writeAllSettings");
        // Logged before answering, so the call shows in `calls` whatever outcome the test set;
        // writeOutcome is default-constructed unless assigned.
        return writeOutcome;
    }
    void switchLanguage(Language language) override {
        calls.push_back("switchLanguage");
        languages.push_back(language);
    }
    void openWebPage(std::u16string_view address) override {
        calls.push_back("openWebPage");
        // The view's characters are copied into an owned u16string, so the record stays valid
        // after the caller's buffer is gone.
        webPages.emplace_back(address);
    }
    std::optional<std::filesystem::path> askFile(const FileDialogRequest& request) override {
        calls.push_back("askFile");
        fileRequests.push_back(request);
        // std::nullopt unless the test sets fileAnswer; the request is kept either way for checks
        // on its fields.
        return fileAnswer;
    }
    int askLeftButtonWarning(Point origin) override {
        calls.push_back("askLeftButtonWarning");
        warningOrigins.push_back(origin);
        // Returns kWarningGoOn until the test changes warningAnswer.
        return warningAnswer;
    }
    void openFunctionPopup(Point origin) override {
        calls.push_back("openFunctionPopup");
        popupOrigins.push_back(origin);
    }
    void closeFunctionPopup() override { calls.push_back("closeFunctionPopup"); }
    void createMacroControls() override { calls.push_back("createMacroControls"); }
    void destroyMacroControls() override { calls.push_back("destroyMacroControls"); }
    void startLedPreview() override { calls.push_back("startLedPreview"); }

    // The calls of `name`, counted.
    int count(std::string_view name) const {
        // Repaint requests count here too: after invalidate(WholeWindow) twice and updateNow once,
        // count("invalidate") is 2 and count("updateNow") is 1.
        int n = 0;
        for (const std::string& c : calls)
            n += c == name ? 1 : 0;
        return n;
    }
    // The calls other than repaint requests, in order.
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c != "invalidate" && c != "invalidateRepaintRegion" && c != "updateNow")
                out.push_back(c);
        return out;
    }

    // Answers.
    Point screenOrigin{1000, 500};
    std::optional<std::filesystem::path> fileAnswer;
    int warningAnswer = kWarningGoOn;
    WriteOutcome writeOutcome;

    // One entry per call in call order; the argument vectors keep order only among calls of their
    // own method.
    std::vector<std::string> calls;
    std::vector<Point> dragPoints;
    std::vector<Language> languages;
    std::vector<std::u16string> webPages;
    std::vector<FileDialogRequest> fileRequests;
    std::vector<Point> warningOrigins;
    std::vector<Point> popupOrigins;
};

} // namespace zeb::test
