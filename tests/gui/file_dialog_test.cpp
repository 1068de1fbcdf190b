// The file dialogs' filters: the program's "Name(*.ext)|*.ext||" form as Qt's name filters.

#include "gui/ui/file_dialog.h"

#include <gtest/gtest.h>

namespace zeb::gui {
namespace {

TEST(FileDialogFilterTest, PairsBecomeQtNameFiltersUpToTheEmptyEnd) {
    const struct {
        std::u16string_view filter;
        const char* qt;
    } cases[] = {
        {u"All Files(*.ini)|*.ini||", "All Files(*.ini) (*.ini)"},
        {u"All Files(*.dat)|*.dat||", "All Files(*.dat) (*.dat)"},
        {u"Profiles|*.ini;*.cfg|Everything|*||", "Profiles (*.ini *.cfg);;Everything (*)"},
        {u"Dangling|", ""},
        {u"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qtFileFilter(c.filter).toStdString(), c.qt)
            << QString::fromStdU16String(std::u16string(c.filter)).toStdString();
}

} // namespace
} // namespace zeb::gui
