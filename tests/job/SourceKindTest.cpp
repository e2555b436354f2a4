// SPDX-License-Identifier: AGPL-3.0-or-later
#include "job/SourceKind.h"

#include <gtest/gtest.h>

namespace {

// Checks how a path splits into extension and stem and which kind the extension gives, from the
// text alone: no path here has to exist. Each row feeds ExtensionOf and StemOf the same path, then
// passes ExtensionOf's own result on to KindOfExtension.
struct PathCase {
    const wchar_t* path;
    const wchar_t* extension;
    const wchar_t* stem;
    SourceKind kind;
};

TEST(SourceKindTest, ExtensionStemAndKindFromThePathText) {
    // The split is at the last dot of the whole text, so archive.2023.xlsx gives xlsx and
    // archive.2023, while /my.folder/readme gives folder/readme and an empty stem. With no dot at
    // all the extension is the entire path. Kinds match by exact case: DOCX is Unrecognised.
    const PathCase cases[] = {
        {L"/in/Quarterly report.final.docx", L"docx", L"Quarterly report.final", SourceKind::Word},
        {L"/in/archive.2023.xlsx", L"xlsx", L"archive.2023", SourceKind::Excel},
        {L"/in/a.doc", L"doc", L"a", SourceKind::Word},
        {L"/in/a.xls", L"xls", L"a", SourceKind::Excel},
        {L"/in/a.ppt", L"ppt", L"a", SourceKind::PowerPoint},
        {L"/in/a.pptx", L"pptx", L"a", SourceKind::PowerPoint},
        {L"/in/a.pdf", L"pdf", L"a", SourceKind::Pdf},
        {L"/in/REPORT.DOCX", L"DOCX", L"REPORT", SourceKind::Unrecognised},
        {L"/in/a.Pdf", L"Pdf", L"a", SourceKind::Unrecognised},
        {L"/my.folder/readme", L"folder/readme", L"", SourceKind::Unrecognised},
        {L"Quarterly.docx", L"docx", L"Quarterly", SourceKind::Word},
        {L"/in/.docx", L"docx", L"", SourceKind::Word},
        {L"/in/readme", L"/in/readme", L"", SourceKind::Unrecognised},
        {L"/in/ends.", L"", L"ends", SourceKind::Unrecognised},
        {L"/in/back\\slash.v2.pdf", L"pdf", L"back\\slash.v2", SourceKind::Pdf},
        {L"", L"", L"", SourceKind::Unrecognised},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtensionOf(c.path), c.extension);
        EXPECT_EQ(StemOf(c.path), c.stem);
        EXPECT_EQ(KindOfExtension(ExtensionOf(c.path)), c.kind);
    }
}

} // namespace
