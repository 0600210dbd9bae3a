// The texts of Qt's own dialogs as the window shows them: Norwegian under a Norwegian Bokmål
// locale, Qt's English under any other. The test runs once per language (its argument, "nb"
// or "en"), with the locale set by CTest, since Qt reads the locale once at its start.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <cstring>
#include <functional>
#include <memory>

#include "ui/qt/application.h"
#include "ui/qt/dialog_texts.h"

namespace tandrel::qt {
namespace {

bool norwegian = false;

// One text a dialog shows: where it stands, in English and in Norwegian.
struct ShownText {
  const char* where;
  QString english;
  QString norwegian;
};

const ShownText kShownTexts[] = {
    {"open dialog: title", "Open", "\u00c5pne"},
    {"open dialog: label lookInLabel", "Look in:", "S\u00f8k i:"},
    {"open dialog: label fileNameLabel", "File &name:", "Fil&navn:"},
    {"open dialog: label fileTypeLabel", "Files of type:", "Filtype:"},
    {"open dialog: accept button", "Open", "\u00c5pne"},
    {"open dialog: reject button", "Cancel", "Avbryt"},
    {"open dialog: file type", "All Files (*)", "Alle filer (*)"},
    {"open dialog: tip of backButton", "Back", "Tilbake"},
    {"open dialog: tip of forwardButton", "Forward", "Frem"},
    {"open dialog: tip of toParentButton", "Parent Directory", "Overordnet mappe"},
    {"open dialog: tip of newFolderButton", "Create New Folder", "Lag ny mappe"},
    {"open dialog: tip of listModeButton", "List View", "Liste"},
    {"open dialog: tip of detailModeButton", "Detail View", "Detaljer"},
    {"open dialog: columns", "Name|Size|Type|Date Modified", "Navn|St\u00f8rrelse|Type|Endret"},
    {"open dialog: type of a folder", "Folder", "Mappe"},
    {"open dialog: first place", "Computer", "Datamaskin"},
    {"open dialog: file menu", "&Rename|&Delete|Show &hidden files|&New Folder",
     "&Gi nytt navn|&Slett|Vis s&kjulte filer|&Ny mappe"},
    {"delete question: title", "Delete", "Slett"},
    {"delete question: text", "Are you sure you want to delete 'gammel.prn'?",
     "Vil du virkelig slette \u00abgammel.prn\u00bb?"},
    {"delete question: buttons", "&Yes|&No", "&Ja|&Nei"},
    {"save dialog: title", "Save As", "Lagre som"},
    {"save dialog: accept button", "Save", "Lagre"},
    {"error box: button", "OK", "OK"},
    {"field menu", "&Undo|&Redo|Cu&t|&Copy|&Paste|Delete|Select All",
     "&Angre|&Gj\u00f8r om|Klipp &ut|&Kopier|&Lim inn|Slett|Merk alt"},
};

// Notes every text Qt asks a translation for, and answers none, so that the next
// translator answers.
class AskedTexts final : public QTranslator {
 public:
  struct Text {
    QByteArray context;
    QByteArray source;
    QByteArray comment;
    bool operator==(const Text&) const = default;
  };

  QString translate(const char* context, const char* source, const char* comment,
                    int /*n*/) const override {
    const Text text{context, source, comment};
    if (!asked_.contains(text)) {
      asked_.append(text);
    }
    return {};
  }
  bool isEmpty() const override { return false; }
  const QList<Text>& Asked() const { return asked_; }

 private:
  mutable QList<Text> asked_;
};

// Acts on the next modal window of the class T as soon as it is up (from inside its own
// event loop), or gives up after half a minute.
template <typename T>
void WhenUp(std::function<void(T&)> act, QDeadlineTimer deadline = QDeadlineTimer(30000)) {
  QTimer::singleShot(5, [act = std::move(act), deadline] {
    if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
      act(*modal);
    } else if (!deadline.hasExpired()) {
      WhenUp<T>(act, deadline);
    }
  });
}

// Acts on the next popup menu as soon as it is up (from inside its own event loop), or gives
// up after five seconds.
void WhenMenuIsUp(std::function<void(QMenu&)> act, QDeadlineTimer deadline = QDeadlineTimer(5000)) {
  QTimer::singleShot(5, [act = std::move(act), deadline] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      act(*menu);
    } else if (!deadline.hasExpired()) {
      WhenMenuIsUp(act, deadline);
    }
  });
}

// Rejects the dialog when it goes out of scope, so that a failed check does not leave it up.
struct RejectAtEnd {
  QDialog& dialog;
  ~RejectAtEnd() { dialog.reject(); }
};

// A text as it reads, without the "&" that marks its access key. The accept button of a file
// dialog takes its text twice, with and without the mark, depending on the dialog's state.
QString WithoutMnemonic(QString text) {
  return text.remove(QLatin1Char('&'));
}

QString Joined(const QStringList& texts) {
  return texts.join(QLatin1Char('|'));
}

// The texts of a menu's actions without their shortcuts.
QString MenuTexts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) {
    if (!action->isSeparator()) {
      texts << action->text().section(QLatin1Char('\t'), 0, 0);
    }
  }
  return Joined(texts);
}

}  // namespace

class DialogTextsTest : public QObject {
  Q_OBJECT

 private:
  // What the window's dialogs showed, by where it stood.
  QMap<QString, QString> shown_;

  void RecordOpenDialog(QFileDialog& dialog, const QString& data) {
    shown_["open dialog: title"] = dialog.windowTitle();
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
      shown_[QStringLiteral("open dialog: label ") + name] =
          dialog.findChild<QLabel*>(name)->text();
    }
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    shown_["open dialog: reject button"] = buttons->button(QDialogButtonBox::Cancel)->text();
    shown_["open dialog: file type"] = dialog.findChild<QComboBox*>("fileTypeCombo")->itemText(0);
    for (const char* name : {"backButton", "forwardButton", "toParentButton", "newFolderButton",
                             "listModeButton", "detailModeButton"}) {
      shown_[QStringLiteral("open dialog: tip of ") + name] =
          dialog.findChild<QToolButton*>(name)->toolTip();
    }
    const QAbstractItemModel* columns = dialog.findChild<QTreeView*>("treeView")->header()->model();
    QStringList headers;
    for (int column = 0; column < columns->columnCount(); ++column) {
      headers << columns->headerData(column, Qt::Horizontal).toString();
    }
    shown_["open dialog: columns"] = Joined(headers);
    shown_["open dialog: first place"] =
        dialog.findChild<QListView*>("sidebar")->model()->index(0, 0).data().toString();

    // The listing comes in the background: the folder "Ark" and the file "gammel.prn", in the
    // view the dialog shows (it keeps the user's last choice of list or details).
    QAbstractItemView* view =
        dialog.viewMode() == QFileDialog::Detail
            ? static_cast<QAbstractItemView*>(dialog.findChild<QTreeView*>("treeView"))
            : dialog.findChild<QListView*>("listView");
    const auto row = [view](const QString& name) {
      const QModelIndex folder = view->rootIndex();
      for (int r = 0; r < view->model()->rowCount(folder); ++r) {
        if (view->model()->index(r, 0, folder).data().toString() == name) {
          return view->model()->index(r, 0, folder);
        }
      }
      return QModelIndex();
    };
    QTRY_VERIFY(row(QStringLiteral("Ark")).isValid() &&
                row(QStringLiteral("gammel.prn")).isValid());
    QCOMPARE(dialog.directory().absolutePath(), data);
    shown_["open dialog: accept button"] =
        WithoutMnemonic(buttons->button(QDialogButtonBox::Open)->text());
    const QModelIndex folder = row(QStringLiteral("Ark"));
    shown_["open dialog: type of a folder"] = folder.siblingAtColumn(2).data().toString();

    // The file's context menu, as a right click opens it; then "Delete" on the file asks
    // first, and "No" keeps it. (The listing may still be sorted: a persistent index follows
    // the file's row.)
    const QPersistentModelIndex file = row(QStringLiteral("gammel.prn"));
    view->selectionModel()->setCurrentIndex(
        file, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The click goes where the view has laid the file out. The menu lets the file be deleted
    // once the dialog knows its folder may be written.
    QAction* remove = dialog.findChild<QAction*>("qt_delete_action");
    const auto rightClick = [&] {
      const QPoint at = view->visualRect(file).center();
      if (view->indexAt(at) != file) {
        return false;
      }
      WhenMenuIsUp([this](QMenu& menu) {
        shown_["open dialog: file menu"] = MenuTexts(menu);
        menu.close();
      });
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
      QApplication::sendEvent(view->viewport(), &event);
      return remove->isEnabled();
    };
    QTRY_VERIFY(rightClick());
    WhenUp<QMessageBox>([this](QMessageBox& box) {
      shown_["delete question: title"] = box.windowTitle();
      shown_["delete question: text"] = box.text();
      QStringList answers;
      for (const QAbstractButton* button : box.buttons()) {
        answers << button->text();
      }
      shown_["delete question: buttons"] = Joined(answers);
      if (QAbstractButton* no = box.button(QMessageBox::No)) {
        no->click();
      }
    });
    remove->trigger();
    QVERIFY(QFile::exists(data + QStringLiteral("/gammel.prn")));

    const std::unique_ptr<QMenu> menu(
        dialog.findChild<QLineEdit*>("fileNameEdit")->createStandardContextMenu());
    shown_["file name menu"] = MenuTexts(*menu);
  }

 private slots:
  void theLocaleDecidesWhetherTheTextsAreNorwegian() {
    const struct {
      const char* what;
      QLocale::Language system;
      QStringList uiLanguages;
      bool norwegian;
    } cases[] = {
        {"LANG=nb_NO.UTF-8", QLocale::NorwegianBokmal, {"nb-NO", "nb-Latn-NO", "nb"}, true},
        {"LANG=no_NO.UTF-8",
         QLocale::NorwegianBokmal,
         {"no-NO", "nb-Latn-NO", "nb-NO", "nb"},
         true},
        {"LANGUAGE=nb", QLocale::NorwegianBokmal, {"nb", "nb-Latn-NO", "nb-NO"}, true},
        {"LANGUAGE=sv:nb (no Swedish texts)",
         QLocale::Swedish,
         {"sv", "sv-SE", "nb", "nb-NO"},
         true},
        {"LANGUAGE=en:nb", QLocale::English, {"en", "en-US", "nb", "nb-NO"}, false},
        {"LANG=nn_NO.UTF-8", QLocale::NorwegianNynorsk, {"nn-NO", "nn-Latn-NO", "nn"}, false},
        {"LANG=de_DE.UTF-8", QLocale::German, {"de-DE", "de-Latn-DE", "de"}, false},
        {"LANG=C", QLocale::C, {"C"}, false},
        {"LANG=C LANGUAGE=nb", QLocale::C, {"nb", "nb-Latn-NO", "nb-NO"}, false},
        {"nothing", QLocale::AnyLanguage, {}, false},
    };
    for (const auto& c : cases) {
      QVERIFY2(PrefersNorwegianBokmal(c.system, c.uiLanguages) == c.norwegian, c.what);
    }
  }

  void theWindowsDialogsShowTheLocalesTexts() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("Data"));
    QVERIFY(QDir().mkpath(data + QStringLiteral("/Ark")));
    QFile file(data + QStringLiteral("/gammel.prn"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    TApplication Application(dir.filePath(QStringLiteral("gen")).toStdU16String());
    Application.SetTitle(u"Printerfil for r\u00f8r");
    Application.CreateForm();
    AskedTexts asked;
    QCoreApplication::installTranslator(&asked);
    MainWindow& window = *Application.MainForm();
    window.ShowCentred();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    WhenUp<QFileDialog>([&](QFileDialog& dialog) {
      const RejectAtEnd reject{dialog};
      RecordOpenDialog(dialog, data);
    });
    QTest::mouseClick(window.findChild<QToolButton*>(QStringLiteral("MalButton")), Qt::LeftButton);
    QVERIFY(!shown_.isEmpty());

    WhenUp<QFileDialog>([this](QFileDialog& dialog) {
      const RejectAtEnd reject{dialog};
      shown_["save dialog: title"] = dialog.windowTitle();
      shown_["save dialog: accept button"] = WithoutMnemonic(
          dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save)->text());
    });
    QTest::mouseClick(window.findChild<QToolButton*>(QStringLiteral("PrinterButton")),
                      Qt::LeftButton);

    // A run with empty fields fails: the error box.
    WhenUp<QMessageBox>([this](QMessageBox& box) {
      shown_["error box: button"] = box.button(QMessageBox::Ok)->text();
      box.button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("GenererBtn")), Qt::LeftButton);

    const std::unique_ptr<QMenu> menu(
        window.findChild<QLineEdit*>(QStringLiteral("Mal"))->createStandardContextMenu());
    shown_["field menu"] = MenuTexts(*menu);
    QCOMPARE(shown_["file name menu"], shown_["field menu"]);

    for (const ShownText& text : kShownTexts) {
      QVERIFY2(shown_.contains(text.where), text.where);
      const QString expected = norwegian ? text.norwegian : text.english;
      QVERIFY2(shown_[text.where] == expected,
               qPrintable(QStringLiteral("%1: \"%2\", expected \"%3\"")
                              .arg(text.where, shown_[text.where], expected)));
    }

    // Every text Qt asked for on the way has a Norwegian one, but the names of the keys in
    // shortcuts, which stay as the keys are labelled.
    QCoreApplication::removeTranslator(&asked);
    QTranslator texts;
    QVERIFY(texts.load(QString::fromLatin1(kNorwegianDialogTexts)));
    QVERIFY(asked.Asked().size() > 30);
    for (const AskedTexts::Text& text : asked.Asked()) {
      if (text.context == "QShortcut") {
        continue;
      }
      QVERIFY2(!texts
                    .translate(text.context.constData(), text.source.constData(),
                               text.comment.constData())
                    .isEmpty(),
               (text.context + " \"" + text.source + "\" has no Norwegian text").constData());
    }
  }
};

}  // namespace tandrel::qt

// The first argument is the language the texts are expected in: "nb" or "en".
int main(int argc, char** argv) {
  if (argc < 2 || (std::strcmp(argv[1], "nb") != 0 && std::strcmp(argv[1], "en") != 0)) {
    return 2;
  }
  tandrel::qt::norwegian = std::strcmp(argv[1], "nb") == 0;
  // The file dialogs keep their state (view, places, folders visited) in the user's Qt
  // settings: a folder of the test's own, so that the dialogs start as they first do.
  const QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  argv[1] = argv[0];
  int qtArgc = argc - 1;
  QApplication application(qtArgc, argv + 1);
  tandrel::qt::DialogTextsTest test;
  return QTest::qExec(&test, qtArgc, argv + 1);
}

#include "dialog_texts_test.moc"
