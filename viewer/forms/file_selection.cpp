/*
 * Holds the two filter tables, puts a table into a combo box and turns the box's selection back
 * into a pattern by index, so both calls must be given the same table.
 */
#include "forms/file_selection.h"

namespace rillview {

const std::vector<FileFilter>& welcomeFileFilters() {
  static const std::vector<FileFilter> filters = {
      {"Output files - *.dat", "*.dat"},
      {"Input files -- *.inp", "*.inp"},
      {"Bitmap files - *.bmp", "*.bmp"},
      {"All files ---- *.*", "*.*"},
  };
  return filters;
}

const std::vector<FileFilter>& mainFileFilters() {
  static const std::vector<FileFilter> filters = {
      {"Output files - *.dat", "*.dat"}, {"Output files - *.out", "*.out"},
      {"Input files -- *.inp", "*.inp"}, {"Bitmap files - *.bmp", "*.bmp"},
      {"All files ---- *.*", "*.*"},
  };
  return filters;
}

void fillFilterBox(QComboBox& box, const std::vector<FileFilter>& filters) {
  box.clear();
  for (const FileFilter& f : filters) box.addItem(QString::fromLatin1(f.item));
  // Set after the items are added, because the index must exist by then; an empty table gives -1,
  // which selects nothing.
  box.setCurrentIndex(static_cast<int>(filters.size()) - 1);
}

QString selectedPattern(const QComboBox& box, const std::vector<FileFilter>& filters) {
  int i = box.currentIndex();
  // Covers an empty box (index -1) and an index beyond a shorter table.
  if (i < 0 || i >= static_cast<int>(filters.size())) return "*.*";
  return QString::fromLatin1(filters[i].pattern);
}

QString joinDirFile(const QString& dir, const QString& file) {
  return dir.endsWith('/') ? dir + file : dir + '/' + file;
}

}  // namespace rillview
