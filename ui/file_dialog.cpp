/*
 * Gives file dialogs icons and type names drawn from file names alone, and asks the user for a
 * file to open or save through a QFileDialog that uses that provider.
 */
#include "ui/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>

namespace photonsim {

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const { return icon(info.isDir() ? Folder : File); }

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
  if (!info.isFile()) return QFileIconProvider::type(info);
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  // A MIME type without a description is shown by its name instead.
  return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

QString AskFileName(QWidget* parent, FileDialogKind kind, const QString& caption, const QString& name,
                    const QString& filter) {
  NameOnlyIconProvider icons;
  const bool save = kind == FileDialogKind::Save;
  // A Save starts in the default folder and offers `name` through selectFile; an Open starts where
  // `name` points.
  QFileDialog dialog(parent, caption, save ? QString() : name, filter);
  dialog.setIconProvider(&icons);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (save) dialog.selectFile(name);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles().value(0);
}

}  // namespace photonsim
