// Generator of the sample skin: draws every picture and writes the layout files of both languages from
// the one cell table, into the folder given (resources/skins of the source tree).
//
//   skin_gen <skins folder> [--preview <folder>]
//
// --preview also writes PNG pictures of the pages composed as the program paints them (with the English
// texts), for looking at the skin without running the program.

#include "skin_cells.h"
#include "skin_painter.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;
using namespace zeb::skingen;

namespace {

// Encodes as JPEG at the given quality (95 unless the caller asks otherwise) and reports a failed
// save on stderr, so callers only fold the result into their ok flag.
bool savePicture(const QImage& image, const fs::path& file, int quality = 95) {
    if (!image.save(QString::fromStdString(file.string()), "JPG", quality)) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

// Masks are pure black and white (no antialiased grey that the cut level would decide by chance),
// stored as grey-scale JPEG at full quality.
bool saveMask(const QImage& mask, const fs::path& file) {
    // After conversion there is one grey byte per pixel, so the loop reads and writes the level
    // directly: 128 or more becomes 255, 127 or less becomes 0.
    QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        uchar* line = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            line[x] = line[x] > 127 ? 255 : 0;
    }
    // JPEG stays lossy even at quality 100, which is why the levels are pushed to the two extremes
    // before saving.
    return savePicture(grey, file, 100);
}

// Same widening of std::to_string as num in skin_cells.cpp; num sits in an unnamed namespace
// there, so it cannot be called from this file.
std::u16string decimal(int v) {
    std::u16string s;
    for (char c : std::to_string(v))
        s.push_back(static_cast<char16_t>(c));
    return s;
}

// Copies each byte as one UTF-16 unit; for the plain ASCII labels and section names passed in,
// this is the same character.
std::u16string ascii(const char* text) {
    std::u16string s;
    for (; *text; ++text)
        s.push_back(static_cast<char16_t>(*text));
    return s;
}

// label,x,y,width,height,text, -- every field closed by its comma.
std::u16string value(const char* label, const QRect& r, const std::u16string& text) {
    // For the apply cell this gives apply,672,520,104,28,Apply, and for a control with empty text
    // the text slot stays empty: macro list,28,132,150,240,,
    return ascii(label) + u"," + decimal(r.x()) + u"," + decimal(r.y()) + u"," + decimal(r.width()) + u"," +
           decimal(r.height()) + u"," + text + u",";
}

// UTF-16LE with a byte-order mark, CR LF lines: the form both the Windows services and ours read with
// any text (the English files carry the Chinese name of the language switch).
bool writeLayout(const fs::path& file, const std::u16string& text) {
    // FF FE marks little-endian UTF-16. Each code unit is then split by hand, low byte first, so
    // the file is little-endian on any machine: 'A' (U+0041) becomes 41 00.
    QByteArray bytes("\xFF\xFE", 2);
    for (char16_t c : text) {
        bytes.append(static_cast<char>(c & 0xFF));
        bytes.append(static_cast<char>(c >> 8));
    }
    QFile out(QString::fromStdString(file.string()));
    // Truncate drops any older, longer content. A short write counts as a failure just as a failed
    // open does.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

std::u16string buttonPos(Sheet sheet, bool english) {
    // A map keyed by index makes the lines come out in ascending index order whatever the table
    // order; a second cell with the same index on a sheet would replace the first. Each line is
    // index=label,x,y,w,h,text, ending in CR LF, with the text of the chosen language.
    std::map<int, const Cell*> byIndex;
    for (const Cell& c : cells())
        if (c.sheet == sheet)
            byIndex[c.index] = &c;
    std::u16string s = u"[BUTTONPOS]\r\n";
    for (const auto& [index, c] : byIndex)
        s += decimal(index) + u"=" + value(c->label, c->rect, english ? c->en : c->cn) + u"\r\n";
    return s;
}

bool writeLayouts(const fs::path& skins) {
    bool ok = true;
    // English goes to INI_EN with names ending in _en.ini, Chinese to INI_CN with plain .ini, four
    // files in each folder. ok &= keeps writing the remaining files after a failure and still
    // reports false at the end.
    for (bool english : {true, false}) {
        const fs::path dir = skins / (english ? "INI_EN" : "INI_CN");
        fs::create_directories(dir);
        const char* suffix = english ? "_en.ini" : ".ini";

        // Only the main layout carries the function-name list, right after its button positions.
        // It has 54 lines, codes 1 to 54, and unnamed codes get Reserved or Macro N from
        // functionName.
        std::u16string main = buttonPos(Sheet::Main, english) + u"\r\n[FUN_STRING]\r\n";
        for (int code = 1; code <= 54; ++code)
            main += decimal(code) + u"=" + functionName(code, english) + u"\r\n";
        ok &= writeLayout(dir / (std::string("skin_main") + suffix), main);

        std::u16string advanced = buttonPos(Sheet::Advanced, english);
        // EDIT is written before MACRODISPLAY. Each section takes the controls whose section name
        // matches as a string, in the order of controls(): EDIT gets keys 3 then 4, MACRODISPLAY
        // gets 1 then 2.
        for (const char* section : {"EDIT", "MACRODISPLAY"}) {
            advanced += u"\r\n[" + ascii(section) + u"]\r\n";
            for (const Control& c : controls())
                if (std::string(c.section) == section)
                    advanced += decimal(c.key) + u"=" + value(c.label, c.rect, {}) + u"\r\n";
        }
        ok &= writeLayout(dir / (std::string("skin_advance") + suffix), advanced);
        ok &= writeLayout(dir / (std::string("skin_color") + suffix), buttonPos(Sheet::Color, english));
        ok &= writeLayout(dir / (std::string("LBWarning") + suffix), buttonPos(Sheet::Warning, english));
    }
    return ok;
}

// The main and advanced pages get normal, over and down pictures. The lighting page gets five
// variants, four lit in a named colour and one drawn without a colour argument. Then come the
// shared main mask, the DPI knob, both popups in three states with their masks, and the warning in
// two states with its mask. Every save is attempted even after one fails.
bool writePictures(const fs::path& skins) {
    bool ok = true;
    const std::pair<Sheet, const char*> pages[] = {{Sheet::Main, "main"}, {Sheet::Advanced, "advanced"}};
    for (const auto& [sheet, name] : pages) {
        ok &= savePicture(drawMainWindowPage(sheet, State::Normal), skins / (std::string(name) + "_normal.jpg"));
        ok &= savePicture(drawMainWindowPage(sheet, State::Over), skins / (std::string(name) + "_over.jpg"));
        ok &= savePicture(drawMainWindowPage(sheet, State::Down), skins / (std::string(name) + "_down.jpg"));
    }
    ok &= savePicture(drawMainWindowPage(Sheet::Color, State::Normal, kLightPink), skins / "color_normal_pink.jpg");
    ok &= savePicture(drawMainWindowPage(Sheet::Color, State::Over, kLightRed), skins / "color_over_red.jpg");
    ok &= savePicture(drawMainWindowPage(Sheet::Color, State::Down, kLightPurple), skins / "color_down_purple.jpg");
    ok &= savePicture(drawMainWindowPage(Sheet::Color, State::Normal), skins / "color_normal_gray.jpg");
    ok &= savePicture(drawMainWindowPage(Sheet::Color, State::Normal, kLightBlue), skins / "color_over_blue.jpg");
    ok &= saveMask(drawMainMask(), skins / "main_mask.jpg");

    // The knob is sized to the largest DpiValue cell, taking width and height separately. A
    // default QSize is -1 by -1, so the first cell's size wins; with every value cell 64 by 26 the
    // knob is 64 by 26.
    QSize knob;
    for (const Cell& c : cells())
        if (c.kind == Kind::DpiValue)
            knob = knob.expandedTo(c.rect.size());
    ok &= savePicture(drawDpiKnob(knob), skins / "dpi_slider.jpg");

    const std::pair<const char*, State> states[] = {
        {"normal", State::Normal}, {"over", State::Over}, {"down", State::Down}};
    for (const auto& [suffix, state] : states) {
        // The menu pictures use 10 as their first argument and the advanced menu pictures 12, the
        // same numbers their masks are drawn from below.
        ok &= savePicture(drawPopup(10, true, state), skins / (std::string("menu_") + suffix + ".jpg"));
        ok &= savePicture(drawPopup(12, false, state), skins / (std::string("advanced menu_") + suffix + ".jpg"));
    }
    ok &= saveMask(drawPopupMask(10), skins / "menu_mask.jpg");
    ok &= saveMask(drawPopupMask(12), skins / "advanced menu_mask.jpg");
    ok &= savePicture(drawWarning(State::Normal), skins / "warning_normal.jpg");
    ok &= savePicture(drawWarning(State::Over), skins / "warning_over.jpg");
    ok &= saveMask(drawWarningMask(), skins / "warning_mask.jpg");
    return ok;
}

// --- Previews: a rough stand-in for the program's paint, to look at the result. ---

QImage load(const fs::path& skins, const char* name) {
    // Reads a picture back from the skins folder as 32-bit RGB, so pixel reads, pixel writes and
    // painting all work on one format, including for the grey-scale masks.
    return QImage(QString::fromStdString((skins / name).string())).convertToFormat(QImage::Format_RGB32);
}

// Pastes rectangle r of source at the same place in target, the way one cell in its over or down
// look shows over the normal picture; all page pictures share the window's coordinates.
void copyCell(QImage& target, const QImage& source, const QRect& r) {
    QPainter p(&target);
    p.drawImage(r.topLeft(), source, r);
}

// Linear search by sheet and index. The preview code dereferences the result at once, so it only
// asks for indices that are in the table.
const Cell* find(Sheet sheet, int index) {
    for (const Cell& c : cells())
        if (c.sheet == sheet && c.index == index)
            return &c;
    return nullptr;
}

// Draws every text shown on a page: the header cells (main 0 to 19) on every page plus the page's
// own cells. The English text is used unless replaced holds the cell's key, which is the index for
// header cells and 1000 + index for page cells; status is key 1, and the advanced fire value field
// (33) is key 1033.
void texts(QImage& image, Sheet sheet, const std::map<int, QString>& replaced, int hoverFunction) {
    QPainter p(&image);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    p.setFont(f);
    for (const Cell& c : cells()) {
        const bool header = c.sheet == Sheet::Main && c.index < 20;
        // On the main page, indices above 53 are skipped: the select and current radios, the
        // slider values and the mouse zones, none of which carry text.
        if (!(header || c.sheet == sheet) || (sheet == Sheet::Main && c.index > 53))
            continue;
        QString text = QString::fromStdU16String(c.en);
        QColor color = Qt::white;
        if (header && c.index == 1)
            color = Qt::yellow;
        // Level labels 50 to 52 are red and 53 is grey, matching the main preview, where only the
        // toggles of levels 1 to 3 are pressed.
        if (sheet == Sheet::Main && c.index >= 50 && c.index <= 53)
            color = c.index == 53 ? QColor(128, 128, 128) : QColor(255, 0, 0);
        const int key = (header ? 0 : 1000) + c.index;
        if (auto it = replaced.find(key); it != replaced.end())
            text = it->second;
        // Function fields are left aligned, 5 px in from the left edge, and the one whose index
        // equals hoverFunction is green; -1 matches none.
        if (sheet == Sheet::Main && c.sheet == Sheet::Main && c.kind == Kind::Function) {
            p.setPen(c.index == hoverFunction ? QColor(0, 255, 0) : Qt::white);
            p.drawText(c.rect.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
            continue;
        }
        p.setPen(color);
        p.drawText(c.rect, Qt::AlignCenter, text);
    }
}

// Whitens every pixel whose mask colour is above 100 in all three channels, that is, the white
// part of the mask, with room for JPEG noise near 255.
void applyMask(QImage& image, const QImage& mask) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb m = mask.pixel(x, y);
            if (qRed(m) > 100 && qGreen(m) > 100 && qBlue(m) > 100)
                image.setPixel(x, y, qRgb(255, 255, 255));
        }
}

// Makes one PNG per page from the pictures just written. Each starts from the normal picture,
// pastes chosen cells from the over and down pictures, draws the texts, then whitens what the mask
// marks. Every block shows one fixed example state.
void writePreviews(const fs::path& skins, const fs::path& out) {
    fs::create_directories(out);
    const QImage mask = load(skins, "main_mask.jpg");
    // Every page preview shows profile 2, its own tab and the English chip pressed; tab is header
    // index 9, 10 or 11.
    auto header = [&](QImage& n, const QImage& d, int tab) {
        copyCell(n, d, find(Sheet::Main, 4 + 1)->rect); // profile 2
        copyCell(n, d, find(Sheet::Main, tab)->rect);
        copyCell(n, d, find(Sheet::Main, 18)->rect); // English
    };
    {
        QImage n = load(skins, "main_normal.jpg"), o = load(skins, "main_over.jpg"), d = load(skins, "main_down.jpg");
        const QImage knob = load(skins, "dpi_slider.jpg");
        copyCell(n, o, find(Sheet::Main, 27)->rect); // hovered function of button 3
        copyCell(n, d, find(Sheet::Main, 80 + 1)->rect);
        // values[k] is the step shown for level k, and values[0] is unused. Cell 60 + 5(k - 1) +
        // step gives 61, 67, 74 and 75, that is steps 1, 2, 4 and 0, or 1200, 1600, 2400 and 3200.
        // The knob is cropped from its top-left corner to the cell size.
        const int values[] = {0, 1, 2, 4, 0};
        for (int k = 1; k <= 4; ++k) {
            const QRect r = find(Sheet::Main, 60 + 5 * (k - 1) + values[k])->rect;
            QPainter(&n).drawImage(r.topLeft(), knob, QRect(QPoint(0, 0), r.size()));
            // Levels 1 to 3 show as enabled; level 4's toggle stays up, matching its grey label in
            // texts.
            if (k != 4)
                copyCell(n, d, find(Sheet::Main, 45 + k)->rect);
        }
        copyCell(n, d, find(Sheet::Main, 41)->rect);
        copyCell(n, o, find(Sheet::Main, 92)->rect); // button 3 highlighted on the mouse
        header(n, d, 9);
        // Status is header key 1, and the seven function fields are page keys 1025 to 1031.
        std::map<int, QString> r{{1, QStringLiteral("Configuration done,click key [3] to start driver")}};
        const char16_t* fns[] = {u"Left Click", u"Right Click", u"Middle Click", u"Back",
                                 u"Forward",    u"DPI Cycle",   u"Fire Key"};
        for (int i = 0; i < 7; ++i)
            r[1000 + 25 + i] = QString::fromStdU16String(fns[i]);
        texts(n, Sheet::Main, r, 27);
        applyMask(n, mask);
        n.save(QString::fromStdString((out / "preview_main.png").string()));
    }
    {
        QImage n = load(skins, "advanced_normal.jpg"), o = load(skins, "advanced_over.jpg"),
               d = load(skins, "advanced_down.jpg");
        copyCell(n, d, find(Sheet::Advanced, 8 + 4)->rect);
        copyCell(n, d, find(Sheet::Advanced, 18 + 2)->rect);
        copyCell(n, o, find(Sheet::Advanced, 2)->rect);
        const QRect fire = find(Sheet::Advanced, 30)->rect;
        // Fills 50/300 of the fire bar from the left, in step with the 50ms text below: 50 * 204 /
        // 300 = 34 px.
        copyCell(n, d, QRect(fire.x(), fire.y(), 50 * fire.width() / 300, fire.height()));
        header(n, d, 10);
        QPainter p(&n);
        // The four child-control rectangles get no text from the skin, so they are blocked out in
        // black.
        for (const Control& c : controls())
            p.fillRect(c.rect, Qt::black);
        // The painter must end here, because texts opens its own painter on the same image and
        // only one painter may be active on it at a time.
        p.end();
        texts(n, Sheet::Advanced,
              {{1, QStringLiteral("OK,driver is working...")},
               {1033, QStringLiteral("50ms")},
               {1038, QStringLiteral("3")},
               {1039, QStringLiteral("3")}},
              -1);
        applyMask(n, mask);
        n.save(QString::fromStdString((out / "preview_advanced.png").string()));
    }
    {
        QImage n = load(skins, "color_normal_pink.jpg"), o = load(skins, "color_over_red.jpg"),
               d = load(skins, "color_down_purple.jpg");
        // Mode 0 comes from the purple down picture, mode 2 from the red over picture and the
        // preview area from the blue picture, so one preview shows three lit colours.
        copyCell(n, d, find(Sheet::Color, 0)->rect);
        copyCell(n, o, find(Sheet::Color, 2)->rect);
        copyCell(n, load(skins, "color_over_blue.jpg"), find(Sheet::Color, 11)->rect);
        header(n, d, 11);
        // Key 1009 is the lighting page's DPI value field, index 9.
        texts(n, Sheet::Color, {{1, QStringLiteral("OK,driver is working...")}, {1009, QStringLiteral("1200")}}, -1);
        applyMask(n, mask);
        n.save(QString::fromStdString((out / "preview_color.png").string()));
    }
    {
        QImage n = load(skins, "menu_normal.jpg");
        // Row 3 (top at two row heights) is pasted from the over picture, and its text is drawn
        // red below; the rows show function names 1 to 10, and this preview is not masked.
        copyCell(n, load(skins, "menu_over.jpg"), QRect(0, 2 * kPopupRowHeight, kPopupWidth, kPopupRowHeight));
        QPainter p(&n);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(13);
        p.setFont(f);
        for (int r = 1; r <= 10; ++r) {
            p.setPen(r == 3 ? QColor(255, 0, 0) : Qt::white);
            p.drawText(QRect(0, (r - 1) * kPopupRowHeight, kPopupWidth, kPopupRowHeight), Qt::AlignCenter,
                       QString::fromStdU16String(functionName(r, true)));
        }
        p.end();
        n.save(QString::fromStdString((out / "preview_menu.png").string()));
    }
    {
        QImage n = load(skins, "warning_normal.jpg");
        copyCell(n, load(skins, "warning_over.jpg"), find(Sheet::Warning, 0)->rect);
        QPainter p(&n);
        for (const Cell& c : cells())
            if (c.sheet == Sheet::Warning) {
                p.setPen(QColor(255, 0, 0));
                QFont f(QStringLiteral("DejaVu Sans"));
                f.setPixelSize(13);
                p.setFont(f);
                p.drawText(c.rect, Qt::AlignCenter, QString::fromStdU16String(c.en));
            }
        p.end();
        // The warning uses its own mask, not the main one.
        applyMask(n, load(skins, "warning_mask.jpg"));
        n.save(QString::fromStdString((out / "preview_warning.png").string()));
    }
}

// Every picture as it is on disk, on two sheets, to look at the artwork itself.
void writeContactSheets(const fs::path& skins, const fs::path& out) {
    // Twelve page pictures in three columns and four rows, each scaled to 400 by 280, half the 800
    // by 560 window; i % 3 picks the column and i / 3 the row.
    const char* pages[] = {"main_normal.jpg",       "main_over.jpg",       "main_down.jpg",
                           "advanced_normal.jpg",   "advanced_over.jpg",   "advanced_down.jpg",
                           "color_normal_pink.jpg", "color_over_red.jpg",  "color_down_purple.jpg",
                           "color_normal_gray.jpg", "color_over_blue.jpg", "main_mask.jpg"};
    QImage sheet(3 * 400, 4 * 280, QImage::Format_RGB32);
    sheet.fill(Qt::darkGray);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < 12; ++i)
        p.drawImage(QRect((i % 3) * 400, (i / 3) * 280, 400, 280), load(skins, pages[i]));
    p.end();
    sheet.save(QString::fromStdString((out / "sheet_pages.png").string()));

    const char* small[] = {
        "menu_normal.jpg",          "menu_over.jpg",          "menu_down.jpg",          "menu_mask.jpg",
        "advanced menu_normal.jpg", "advanced menu_over.jpg", "advanced menu_down.jpg", "advanced menu_mask.jpg"};
    // The top row holds the eight popup pictures, 210 px apart. From y 350 come the three warning
    // pictures, 410 px apart, and the DPI knob enlarged three times at x 1240.
    QImage sheet2(8 * 210, 350 + 190, QImage::Format_RGB32);
    sheet2.fill(Qt::darkGray);
    QPainter q(&sheet2);
    for (int i = 0; i < 8; ++i)
        q.drawImage(QPoint(i * 210, 0), load(skins, small[i]));
    q.drawImage(QPoint(0, 350), load(skins, "warning_normal.jpg"));
    q.drawImage(QPoint(410, 350), load(skins, "warning_over.jpg"));
    q.drawImage(QPoint(820, 350), load(skins, "warning_mask.jpg"));
    const QImage knob = load(skins, "dpi_slider.jpg");
    q.drawImage(QRect(1240, 350, knob.width() * 3, knob.height() * 3), knob);
    q.end();
    sheet2.save(QString::fromStdString((out / "sheet_popups.png").string()));
}

} // namespace

int main(int argc, char** argv) {
    // Defaults to the offscreen platform when none is set, before the application object exists,
    // so the generator runs without a display; an explicit setting is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    // argc is checked after QGuiApplication has removed the Qt options it recognises. Only one
    // folder, or one folder followed by --preview and an output folder, is accepted.
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--preview")) {
        std::fprintf(stderr, "usage: skin_gen <skins folder> [--preview <folder>]\n");
        return 2;
    }
    const fs::path skins = argv[1];
    fs::create_directories(skins);
    // Pictures are written before layouts, and a failed picture skips the layouts. Previews come
    // last because they read the pictures back from disk, and their own saves are not checked.
    if (!writePictures(skins) || !writeLayouts(skins))
        return 1;
    if (argc == 4) {
        writePreviews(skins, argv[3]);
        writeContactSheets(skins, argv[3]);
    }
    return 0;
}
