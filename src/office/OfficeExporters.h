// SPDX-License-Identifier: AGPL-3.0-or-later
// The three exporters: each writes a PDF of one document through its office application.
//
// Arguments: the source path as the job received it, and the full path of the PDF to write.
// Result: 0 when the PDF has been written there, one of the codes below for a failure.
#pragma once

// The export failed. The job returns it as well when it has nothing it can convert.
inline constexpr int kResultNotConverted = -1;
// The Word exporter's own checks of its arguments: a path was null, or nothing exists at the
// source path.
inline constexpr int kResultWordPathAbsent = -3;
inline constexpr int kResultWordSourceMissing = -4;

int ConvertWordToPdf(const wchar_t* sourcePath, const wchar_t* pdfPath);
int ConvertExcelToPdf(const wchar_t* sourcePath, const wchar_t* pdfPath);
int ConvertPptToPdf(const wchar_t* sourcePath, const wchar_t* pdfPath);
