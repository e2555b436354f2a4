// SPDX-License-Identifier: AGPL-3.0-or-later
// The program's resources as its resource script defines them.
#include "platform/user/Resources.h"
#include "platform/user/WindowStyles.h"
#include "res/resource.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using platform::DialogItemTemplate;
using platform::ProgramResourceFile;
using platform::ProgramResources;

// The two styles that all controls in the template share. Each row of the table below adds just
// what sets its control apart, and the sum is compared as one exact value.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

TEST(PagecastRcTest, MainDialogTemplate) {
    const auto& dialogs = ProgramResources().dialogs;
    // Ends the test when the dialog is missing, because at() on the next line would throw instead
    // of reporting a plain failure.
    ASSERT_EQ(dialogs.count(IDD_PAGECAST_DIALOG), 1u);
    const platform::DialogTemplate& dialog = dialogs.at(IDD_PAGECAST_DIALOG);
    EXPECT_EQ(IDD_PAGECAST_DIALOG, 102);
    EXPECT_EQ(dialog.caption, L"Corvane Pagecast Tool V4");
    EXPECT_EQ(dialog.style, 0x90C800CAu);
    EXPECT_EQ(dialog.exStyle, WS_EX_APPWINDOW);
    // Position and size are compared as one vector, so a failure prints all four numbers together.
    EXPECT_EQ((std::vector<int>{dialog.x, dialog.y, dialog.cx, dialog.cy}),
              (std::vector<int>{0, 0, 342, 108}));
    EXPECT_EQ(dialog.fontName, L"MS Shell Dlg");
    EXPECT_EQ((std::vector<int>{dialog.pointSize, dialog.weight, dialog.italic, dialog.charset}),
              (std::vector<int>{9, 0, 0, 1}));
    EXPECT_TRUE(dialog.menu.empty());
    EXPECT_TRUE(dialog.windowClass.empty());
    EXPECT_EQ(ProgramResources().language, L"LANG_CHINESE,SUBLANG_CHINESE_SIMPLIFIED");

    // In template order, which is the tab order.
    const std::vector<DialogItemTemplate> expected = {
        {1, L"Button", L"转换", 233, 87, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 0},
        {2, L"Button", L"退出", 285, 87, 50, 14, kChild | WS_TABSTOP, 0, 0},
        {1000, L"Edit", L"", 7, 20, 248, 14, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0,
         0},
        {1001, L"Button", L"浏览word/excel文件", 255, 20, 80, 14, kChild | WS_TABSTOP, 0, 0},
        {1002, L"Edit", L"", 7, 42, 248, 14, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0,
         0},
        {1003, L"Button", L"浏览图片输出路径", 255, 42, 80, 14, kChild | WS_TABSTOP, 0, 0},
        {-1, L"Static", L"", 7, 73, 328, 1, kChild | SS_ETCHEDFRAME, 0, 0},
        {1004, L"Button", L"输出PDF", 7, 91, 42, 10, kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0},
        {1005, L"Button", L"输出图片", 51, 91, 43, 10, kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0},
        {1006, L"Edit", L"", 146, 89, 40, 12, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0,
         0},
        {-1, L"Static", L"DPI:", 127, 93, 14, 8, kChild | SS_LEFT | WS_GROUP, 0, 0},
    };
    // The loop indexes both lists by the same i, so a shorter template must stop the test here
    // before items[i] reads past its end.
    ASSERT_EQ(dialog.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const DialogItemTemplate& a = dialog.items[i];
        const DialogItemTemplate& e = expected[i];
        // Counted from 1 in template order. The id would not do as a label, since two static
        // controls share -1.
        SCOPED_TRACE("control " + std::to_string(i + 1));
        EXPECT_EQ(a.id, e.id);
        EXPECT_EQ(a.windowClass, e.windowClass);
        EXPECT_EQ(a.text, e.text);
        EXPECT_EQ((std::vector<int>{a.x, a.y, a.cx, a.cy}),
                  (std::vector<int>{e.x, e.y, e.cx, e.cy}));
        // Printed in hexadecimal as well, where single style bits can be told apart.
        EXPECT_EQ(a.style, e.style) << std::hex << a.style;
        EXPECT_EQ(a.exStyle, 0u);
        EXPECT_EQ(a.helpId, 0u);
    }
}

TEST(PagecastRcTest, IconManifestAndVersion) {
    const auto& resources = ProgramResources();
    ASSERT_EQ(resources.icons.count(IDR_MAINFRAME), 1u);
    EXPECT_EQ(IDR_MAINFRAME, 128);

    // Twelve images: 16, 24, 32 and 48 pixels at 4, 8 and 32 bits per pixel.
    const std::string_view icon = ProgramResourceFile(resources.icons.at(IDR_MAINFRAME));
    // byte() does not check its index. This makes sure that the 6-byte header and twelve 16-byte
    // directory entries, 198 bytes in all, can be read.
    ASSERT_GE(icon.size(), 6u + 12u * 16u);
    // Without the cast a byte of 0x80 or more could turn negative where char is signed, and spoil
    // the values put together with shifts below.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(icon[i]); };
    EXPECT_EQ(byte(2) | byte(3) << 8, 1) << "an icon file";
    ASSERT_EQ(byte(4) | byte(5) << 8, 12);
    // A multiset keeps duplicates, so an image stored twice in place of another size or depth
    // makes the comparison fail.
    std::multiset<std::pair<int, int>> images;
    for (std::size_t i = 0; i < 12; ++i) {
        // Entries follow the header without gaps: the second one, i = 1, starts at byte 22.
        const std::size_t entry = 6 + 16 * i;
        const int size = byte(entry);
        const int bits = byte(entry + 6) | byte(entry + 7) << 8;
        // The offset is little-endian. Its top byte is widened before the shift, as shifting an
        // int by 24 could run into the sign bit.
        const std::size_t offset =
            static_cast<std::size_t>(byte(entry + 12) | byte(entry + 13) << 8 |
                                     byte(entry + 14) << 16) |
            std::size_t{byte(entry + 15)} << 24;
        // Leaves room for a whole 40-byte bitmap header at the offset, and keeps the next read
        // inside the file.
        ASSERT_LT(offset + 40, icon.size());
        // A bitmap header begins with its own size, 40. An image stored as PNG would begin with
        // 0x89 instead.
        EXPECT_EQ(byte(offset), 40) << "stored as a device-independent bitmap";
        images.insert({size, bits});
    }
    std::multiset<std::pair<int, int>> expected;
    for (int bits : {4, 8, 32})
        for (int size : {16, 24, 32, 48})
            expected.insert({size, bits});
    EXPECT_EQ(images, expected);

    // Windows takes a program's own manifest from the resource with id 1.
    ASSERT_EQ(resources.manifests.count(1), 1u);
    const std::string_view manifest = ProgramResourceFile(resources.manifests.at(1));
    // Only these fragments are required, so the rest of the manifest may change freely.
    for (const char* part : {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             "processorArchitecture=\"x86\"",
                             "level=\"asInvoker\" uiAccess=\"false\"", ">true</dpiAware>"})
        EXPECT_NE(manifest.find(part), std::string_view::npos) << part;

    ASSERT_EQ(resources.versions.count(1), 1u);
    const platform::VersionResource& version = resources.versions.at(1);
    EXPECT_EQ(version.fileVersion, (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(version.productVersion, (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(version.fileOs, 0x40004u) << "VOS_NT_WINDOWS32";
    EXPECT_EQ(version.fileType, 1u) << "VFT_APP";
    EXPECT_EQ(version.fileFlags, 0u);
    // Language and code page. The string table's key below is the same pair in hexadecimal: 0x0804
    // and 1200 = 0x04B0 give 080404b0.
    EXPECT_EQ(version.translation, (std::vector<int>{0x804, 1200}));
    ASSERT_EQ(version.strings.count(L"080404b0"), 1u);
    EXPECT_EQ(version.strings.at(L"080404b0").at(L"FileVersion"), L"1.0.0.1");
    EXPECT_EQ(version.strings.at(L"080404b0").at(L"ProductVersion"), L"1.0.0.1");
}

} // namespace
