#pragma once
// The media pages of the sample editor, one per media sheet.

#include "editors/sample/MediaSheet.h"
#include "editors/sample/forms/SamplePage.h"

#include <functional>

namespace tavo {

// Makes the page of a media sheet; the caller's tab widget takes it over.
SamplePage* createMediaPage(MediaSheet sheet, QWidget* parent = nullptr);

// The picker behind the "Add" buttons of a page's mineral and element lists
// (soil, rock, solid): it returns the name picked, empty for none. Without
// one the page offers the rock mineralogies it was given by fillDropDowns.
void setNamePicker(SamplePage* page, const std::function<QString(QWidget* parent)>& picker);

}  // namespace tavo
