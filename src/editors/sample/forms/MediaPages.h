#pragma once
// The media pages of the sample editor, one per media sheet.

#include "editors/sample/MediaSheet.h"
#include "editors/sample/forms/SamplePage.h"

namespace tavo {

// Makes the page of a media sheet; the caller's tab widget takes it over.
SamplePage* createMediaPage(MediaSheet sheet, QWidget* parent = nullptr);

}  // namespace tavo
