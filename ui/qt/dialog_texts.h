// The texts of Qt's own dialogs in the window (the browse dialogs, the message and error
// boxes, the fields' context menu) are English unless a translation is installed. The program
// carries its own Norwegian Bokmål texts for them, compiled into the program.
#pragma once

#include <QLocale>
#include <QStringList>
#include <QTranslator>
#include <memory>

namespace tandrel::qt {

// Where the compiled Norwegian texts lie among the program's resources.
inline constexpr char kNorwegianDialogTexts[] = ":/tandrel/translations/tandrel_qtbase_nb.qm";

// Whether the user reads Norwegian Bokmål before English: the first of the user's languages
// (LANGUAGE, else the locale of the messages) that is Bokmål ("nb", or "no" as it is also
// written) or English decides; a language with no texts of ours is passed over, as gettext
// does. The C locale stands for English whatever LANGUAGE says, as it does for gettext.
bool PrefersNorwegianBokmal(QLocale::Language systemLanguage, const QStringList& uiLanguages);

// Installs the Norwegian texts into the application when the system locale prefers them.
// The translator returned stays installed as long as it lives; nothing is returned (and Qt's
// English stays) for any other language.
std::unique_ptr<QTranslator> InstallDialogTexts();

}  // namespace tandrel::qt
