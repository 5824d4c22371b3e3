#pragma once
// Drive, directory and file lists. Drives are the file-system roots; paths
// are shown and used with their case kept. Setting a path that cannot be
// read fails and leaves the list as it was.

#include <QComboBox>
#include <QListWidget>
#include <QString>

namespace rillview {

// The root of the file system that holds path ("/" on Linux).
QString driveOf(const QString& path);

class DriveList : public QComboBox {
  Q_OBJECT
 public:
  explicit DriveList(QWidget* parent = nullptr);
  QString drive() const { return currentText(); }
  // Selects the drive holding path; raises changed() when it differs.
  void setDrive(const QString& path);

 signals:
  void changed();
};

class DirList : public QListWidget {
  Q_OBJECT
 public:
  explicit DirList(QWidget* parent = nullptr);
  QString path() const { return path_; }
  // Fails (false, nothing changed, no event) when path is not a readable
  // directory; otherwise lists it and raises changed(). A double-clicked entry
  // that can no longer be opened raises changeFailed() with its path instead.
  bool setPath(const QString& path);
  // The directory of the highlighted entry (the path when none is).
  QString selectedPath() const;

 signals:
  void changed();
  void changeFailed(const QString& path);
  void clickEvent();

 private:
  void fill();
  QString path_;
};

class FileList : public QListWidget {
  Q_OBJECT
 public:
  explicit FileList(QWidget* parent = nullptr);
  QString path() const { return path_; }
  // Lists the files of path; false (nothing listed) when it is not a readable directory.
  bool setPath(const QString& path);
  QString pattern() const { return pattern_; }
  // Patterns such as "*.dat", matched without regard to case; "*.*" is every file.
  void setPattern(const QString& pattern);
  QString fileName() const;
  void setFileName(const QString& name);
  void refresh();

 signals:
  void doubleClickEvent();

 private:
  QString path_;
  QString pattern_ = "*.*";
};

}  // namespace rillview
