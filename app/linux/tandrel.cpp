// Tandrel: the entry routine of the Linux window.
#include <QApplication>
#include <QString>

#include "platform/file_paths.h"
#include "ui/qt/application.h"

int main(int argc, char** argv) {
  QApplication qtApplication(argc, argv);
  // Ties the window to its desktop entry (tandrel.desktop) for the desktop's icon and menu.
  QGuiApplication::setDesktopFileName(QStringLiteral("tandrel"));
  tandrel::qt::TApplication Application(tandrel::ParamStr0());
  Application.SetTitle(u"Printerfil for r\u00f8r");
  Application.CreateForm();
  return Application.Run();
}
