/*
 * Chooses the language of Qt's dialogs from the system locale; the translation lasts only as long
 * as the caller keeps the returned object.
 */
#include "ui/qt/dialog_texts.h"

#include <QCoreApplication>
#include <QString>

namespace tandrel::qt {

bool PrefersNorwegianBokmal(QLocale::Language systemLanguage, const QStringList& uiLanguages) {
  if (systemLanguage == QLocale::C) {
    return false;
  }
  // For example, de-DE, nb-NO, en-US gives true: German decides nothing and Bokmål comes before
  // English.
  for (const QString& name : uiLanguages) {
    // QLocale takes "no" for Bokmål, as the locales no_NO and nb_NO mean the same.
    const QLocale::Language language = QLocale(name).language();
    if (language == QLocale::NorwegianBokmal) {
      return true;
    }
    if (language == QLocale::English || language == QLocale::C) {
      return false;
    }
  }
  return false;
}

std::unique_ptr<QTranslator> InstallDialogTexts() {
  const QLocale system = QLocale::system();
  if (!PrefersNorwegianBokmal(system.language(), system.uiLanguages())) {
    return nullptr;
  }
  auto translator = std::make_unique<QTranslator>();
  // The application stores only the raw pointer, and a QTranslator removes itself when destroyed,
  // so ownership must go back to the caller.
  if (!translator->load(QString::fromLatin1(kNorwegianDialogTexts)) ||
      !QCoreApplication::installTranslator(translator.get())) {
    return nullptr;
  }
  return translator;
}

}  // namespace tandrel::qt
