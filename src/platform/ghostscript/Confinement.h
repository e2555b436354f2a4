// Confining the rasteriser's engine to the job's files.
//
// Ghostscript runs inside our own process, and a confinement cannot be lifted again. So only a
// run that ends with its one job confines itself, right before Ghostscript reads the document;
// a run that goes on (the dialog) is never confined, as what it reaches next is not known yet.
#pragma once

#include "platform/kernel/WinTypes.h"

#include <string>

// Allows the confinement for the rest of the process. The work folder stays writable: the job
// keeps its intermediate files there, and Ghostscript its scratch files.
void AllowProcessConfinement(LPCWSTR workFolder);

// When allowed and the kernel offers it, the calling thread and whatever it starts may from now
// on read only the PDF, Ghostscript's resources and fonts, and write only the folder that the
// output prefix names (the folder itself when it ends in a separator, else the one holding it)
// and the work folder, and the private folder it renders into with the folder holding that (so
// that the pictures can be moved out and the folder removed). Does nothing otherwise.
void ConfineGhostscriptTo(LPCWSTR pdfPath, LPCWSTR outputPrefix, LPCWSTR renderFolder = nullptr);

namespace platform::ghostscript {

// Where Ghostscript's private scratch folder is made: the work folder when the confinement is
// allowed (it stays writable), else the user's own temporary folder. Ends in a separator; empty
// when neither can be had.
std::string ScratchParent();

} // namespace platform::ghostscript
