#include "toolkit/file_lists.h"

#include <QDir>
#include <QFileInfo>

namespace rillview {

namespace {
constexpr int kPathRole = Qt::UserRole;
}

QString driveOf(const QString& path) {
  QString best = QDir::rootPath();
  for (const QFileInfo& d : QDir::drives()) {
    QString root = d.absoluteFilePath();
    if (path.startsWith(root, Qt::CaseInsensitive) && root.size() > best.size()) best = root;
  }
  return best;
}

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
  for (const QFileInfo& d : QDir::drives()) addItem(d.absoluteFilePath());
  connect(this, &QComboBox::activated, this, [this](int) { emit changed(); });
}

void DriveList::setDrive(const QString& path) {
  int i = findText(driveOf(path));
  if (i < 0 || i == currentIndex()) return;
  setCurrentIndex(i);
  emit changed();
}

DirList::DirList(QWidget* parent) : QListWidget(parent) {
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { emit clickEvent(); });
  connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    const QString path = item->data(kPathRole).toString();
    if (!setPath(path)) emit changeFailed(path);
  });
}

bool DirList::setPath(const QString& path) {
  QFileInfo info(path);
  if (path.isEmpty() || !info.isDir() || !info.isReadable()) return false;
  path_ = path;
  fill();
  emit changed();
  return true;
}

QString DirList::selectedPath() const {
  QListWidgetItem* item = currentItem();
  return item ? item->data(kPathRole).toString() : path_;
}

void DirList::fill() {
  clear();
  // The chain of parents from the root down to the path, then its sub-directories.
  QStringList chain;
  for (QDir d(path_);;) {
    chain.prepend(d.absolutePath());
    if (d.isRoot() || !d.cdUp()) break;
  }
  int depth = 0;
  for (const QString& p : chain) {
    QString name = depth == 0 ? p : QFileInfo(p).fileName();
    auto* item = new QListWidgetItem(QString(depth * 2, ' ') + name, this);
    item->setData(kPathRole, p);
    ++depth;
  }
  setCurrentRow(count() - 1);
  QDir here(path_);
  for (const QString& sub :
       here.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
    auto* item = new QListWidgetItem(QString(depth * 2, ' ') + sub, this);
    item->setData(kPathRole, here.absoluteFilePath(sub));
  }
}

FileList::FileList(QWidget* parent) : QListWidget(parent) {
  connect(this, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem*) { emit doubleClickEvent(); });
}

bool FileList::setPath(const QString& path) {
  path_ = path;
  refresh();
  QFileInfo info(path);
  return info.isDir() && info.isReadable();
}

void FileList::setPattern(const QString& pattern) {
  pattern_ = pattern;
  refresh();
}

QString FileList::fileName() const {
  QListWidgetItem* item = currentItem();
  return item ? item->text() : QString();
}

void FileList::setFileName(const QString& name) {
  auto found = findItems(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (!found.isEmpty()) setCurrentItem(found.front());
}

void FileList::refresh() {
  clear();
  if (path_.isEmpty()) return;
  QDir dir(path_);
  QStringList filters;
  for (const QString& p : pattern_.split(';', Qt::SkipEmptyParts))
    filters << (p.trimmed() == "*.*" ? QString("*") : p.trimmed());
  dir.setNameFilters(filters);
  // Without QDir::CaseSensitive the name filters ignore case, so "*.dat" also lists "BOUND.DAT".
  dir.setFilter(QDir::Files | QDir::Readable);
  addItems(dir.entryList(QDir::NoFilter, QDir::Name | QDir::IgnoreCase));
}

}  // namespace rillview
