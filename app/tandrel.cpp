// Tandrel: the entry routine of the desktop program.
#include <windows.h>

#include "ui/win32/application.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  tandrel::win32::TApplication Application(instance);
  Application.Initialize();
  Application.SetMainFormOnTaskBar(true);
  Application.SetTitle(u"Printerfil for r\u00f8r");
  Application.CreateForm();
  return Application.Run();
}
