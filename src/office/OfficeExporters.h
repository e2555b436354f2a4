// The three exporters: each writes a PDF of one document through its office application.
//
// Arguments: the source path as the job received it, and the full path of the PDF to write.
// Result: 0 when the PDF has been written there, anything else for a failure.
#pragma once

int ConvertWordToPdf(const wchar_t* sourcePath, const wchar_t* pdfPath);
int ConvertExcelToPdf(const wchar_t* sourcePath, const wchar_t* pdfPath);
int ConvertPptToPdf(const wchar_t* sourcePath, const wchar_t* pdfPath);
