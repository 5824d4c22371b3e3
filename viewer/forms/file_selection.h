#pragma once
// What the two file selection frames share: the file type filters and the
// way a chosen file name is joined to its directory.

#include <QComboBox>
#include <QString>
#include <vector>

namespace rillview {

struct FileFilter {
  const char* item;     // text shown in the drop-down list
  const char* pattern;  // pattern set on the file list
};

// Filters of the Welcome form's browser and of the main form's frame.
const std::vector<FileFilter>& welcomeFileFilters();
const std::vector<FileFilter>& mainFileFilters();

// Empties box, adds the filters' items in order and selects the last ("All files").
void fillFilterBox(QComboBox& box, const std::vector<FileFilter>& filters);
// Pattern of the selected filter; "*.*" when nothing is selected.
QString selectedPattern(const QComboBox& box, const std::vector<FileFilter>& filters);

// dir + "/" + file, with no separator added when dir already ends in one (the root).
QString joinDirFile(const QString& dir, const QString& file);

}  // namespace rillview
