// The Linux window's real widgets, driven as a user would: typing, Enter, Tab, Escape, the
// buttons and the dialogs. Every dialog is closed by the test from inside its own loop.
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "ui/qt/application.h"
#include "ui/qt/main_window.h"
#include "ui/window_design.h"

namespace tandrel::qt {
namespace {

const QString kTitle = QStringLiteral("Printerfil for r\u00f8r");

// What a message box showed before the test pressed its "OK".
struct Box {
  bool shown = false;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  qsizetype buttons = 0;
  bool pointerBusy = false;
};

// Acts on the next modal window as soon as it is up (from inside its own event loop), or
// gives up after half a minute.
void WhenModalIsUp(std::function<void(QWidget*)> act,
                   QDeadlineTimer deadline = QDeadlineTimer(30000)) {
  QTimer::singleShot(5, [act = std::move(act), deadline] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      act(modal);
    } else if (!deadline.hasExpired()) {
      WhenModalIsUp(act, deadline);
    }
  });
}

// Records the next message box and presses its "OK".
void PressOkOfNextBox(Box& box) {
  WhenModalIsUp([&box](QWidget* modal) {
    auto* messageBox = qobject_cast<QMessageBox*>(modal);
    if (messageBox == nullptr) {
      modal->close();
      return;
    }
    box.shown = true;
    box.title = messageBox->windowTitle();
    box.text = messageBox->text();
    box.icon = messageBox->icon();
    box.buttons = messageBox->buttons().size();
    box.pointerBusy = QGuiApplication::overrideCursor() != nullptr;
    if (QAbstractButton* ok = messageBox->button(QMessageBox::Ok)) {
      ok->click();
    } else {
      messageBox->close();
    }
  });
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

// While it lives, answers any message box that comes up (with its first button) and
// remembers that one did: a question the program should not have asked.
class QuestionWatch {
 public:
  QuestionWatch() { Poll(asked_, stopped_); }
  ~QuestionWatch() { *stopped_ = true; }
  QuestionWatch(const QuestionWatch&) = delete;
  QuestionWatch& operator=(const QuestionWatch&) = delete;
  bool Asked() const { return *asked_; }

 private:
  static void Poll(std::shared_ptr<bool> asked, std::shared_ptr<bool> stopped) {
    QTimer::singleShot(5, [asked, stopped] {
      if (*stopped) {
        return;
      }
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        *asked = true;
        box->buttons().front()->click();
      }
      Poll(asked, stopped);
    });
  }

  std::shared_ptr<bool> asked_ = std::make_shared<bool>(false);
  std::shared_ptr<bool> stopped_ = std::make_shared<bool>(false);
};

// Puts a name into a file dialog's name box and confirms it, as the dialog's own button
// does. (Typing would open the box's completion list, which takes the Enter key.)
void EnterNameAndConfirm(QFileDialog& dialog, const QString& name) {
  auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QVERIFY(nameBox != nullptr);
  nameBox->setText(name);
  static_cast<QDialog&>(dialog).accept();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<MainWindow> window_;

  QString File(const QString& name) const { return dir_->filePath(name); }
  QString Exe() const { return File(QStringLiteral("gen")); }
  QString Ini() const { return File(QStringLiteral("gen.ini")); }
  QLineEdit& Edit(const char* name) const {
    return *window_->findChild<QLineEdit*>(QString::fromLatin1(name));
  }
  QPushButton& Button(const char* name) const {
    return *window_->findChild<QPushButton*>(QString::fromLatin1(name));
  }

  // The window as the program starts it: built, filled by its creation handler, shown and
  // active.
  void Start() {
    window_ = std::make_unique<MainWindow>(Exe().toStdU16String(), kTitle);
    window_->Form().FormCreate();
    window_->ShowCentred();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }

  // Replaces a field's text by typing, as a user would.
  void Type(const char* field, const QString& text) {
    QLineEdit& edit = Edit(field);
    edit.setFocus(Qt::MouseFocusReason);
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClicks(&edit, text);
  }

  // Types the three paths of a run: the template of that name, the XML data and ut.prn.
  void TypePaths(const QString& template_) {
    Type("Mal", File(template_));
    Type("Xml", File(QStringLiteral("data.xml")));
    Type("Printer", File(QStringLiteral("ut.prn")));
  }

  // The box a handler showed: caption, one button, no busy pointer, and the given icon and
  // text.
  static void ExpectBox(const Box& box, QMessageBox::Icon icon, const QString& text) {
    QVERIFY(box.shown);
    QCOMPARE(box.title, kTitle);
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.buttons, 1);
    QVERIFY(!box.pointerBusy);
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("Data")));
    WriteFile(File(QStringLiteral("mal.txt")), "Til [Kunde], [Sted]: [Firma][Ukjent].");
    WriteFile(File(QStringLiteral("data.xml")),
              "\xEF\xBB\xBF<variable name=\"Kunde\">Bl\xC3\xA5"
              "b\xC3\xA6r AS</variable>"
              "<variable name=\"Sted\">Troms\xC3\xB8</variable>");
  }

  void cleanup() {
    window_.reset();
    dir_.reset();
  }

  // Every control of the design, built as the design says: its kind, parent, text, place,
  // picture and tab stop; and the window's caption, size and font.
  void theWindowIsBuiltAsTheDesignSays() {
    MainWindow window(Exe().toStdU16String(), kTitle);
    QCOMPARE(
        window.windowTitle(),
        QString::fromUtf16(kWindowCaption.data(), static_cast<qsizetype>(kWindowCaption.size())));
    QCOMPARE(window.minimumSize(), QSize(kClientWidth, kClientHeight));
    QCOMPARE(window.maximumSize(), QSize(kClientWidth, kClientHeight));
    QCOMPARE(window.font().pixelSize(), kFontPixels);

    auto* panel = window.findChild<QFrame*>(QStringLiteral("BottomPanel"));
    QVERIFY(panel != nullptr);
    QList<QWidget*> tabStops;
    for (const ControlDesign& design : WindowControls()) {
      const QString name =
          QString::fromLatin1(design.name.data(), static_cast<qsizetype>(design.name.size()));
      const QString text =
          QString::fromUtf16(design.text.data(), static_cast<qsizetype>(design.text.size()));
      const QByteArray trace = name.toUtf8();
      auto* control = window.findChild<QWidget*>(name);
      QVERIFY2(control != nullptr, trace.constData());
      QCOMPARE(control->parentWidget(),
               design.inBottomPanel ? static_cast<QWidget*>(panel) : &window);
      const QRect place(design.place.left, design.place.top, design.place.width,
                        design.place.height);
      switch (design.kind) {
        case ControlKind::Label: {
          auto* label = qobject_cast<QLabel*>(control);
          QVERIFY2(label != nullptr, trace.constData());
          QCOMPARE(label->text(), text);
          QCOMPARE(label->geometry(), QRect(place.topLeft(), label->sizeHint()));
          break;
        }
        case ControlKind::Edit: {
          auto* edit = qobject_cast<QLineEdit*>(control);
          QVERIFY2(edit != nullptr, trace.constData());
          QCOMPARE(edit->text(), text);
          QCOMPARE(edit->geometry(), place);
          break;
        }
        case ControlKind::SpeedButton:
        case ControlKind::Button: {
          auto* button = qobject_cast<QAbstractButton*>(control);
          QVERIFY2(button != nullptr, trace.constData());
          QCOMPARE(button->text(), text);
          QCOMPARE(button->geometry(), place);
          QVERIFY2(!button->icon().isNull(), trace.constData());
          const int picture = PictureWidth(design.picture);
          QCOMPARE(button->iconSize(), QSize(picture, picture));
          break;
        }
        case ControlKind::Panel:
          QCOMPARE(control, static_cast<QWidget*>(panel));
          QCOMPARE(control->geometry(), place);
          break;
      }
      QCOMPARE((control->focusPolicy() & Qt::TabFocus) != 0, design.tabOrder >= 0);
      if (design.tabOrder >= 0) {
        tabStops.resize(std::max(tabStops.size(), qsizetype{design.tabOrder} + 1));
        tabStops[design.tabOrder] = control;
      }
    }
    // Tab leads from each tab stop to the next in the design's order, and from the last back
    // to the first.
    for (qsizetype i = 0; i < tabStops.size(); ++i) {
      QWidget* next = tabStops[i]->nextInFocusChain();
      while ((next->focusPolicy() & Qt::TabFocus) == 0) {
        next = next->nextInFocusChain();
      }
      QCOMPARE(next, tabStops[(i + 1) % tabStops.size()]);
    }
  }

  void fieldsAreFilledFromTheSettingsFileAndTheFirstIsSelected() {
    WriteFile(Ini(), "[Program]\nMal=/srv/maler/etikett.zpl\nPrinter=ut.prn\n");
    Start();
    QCOMPARE(Edit("Mal").text(), QStringLiteral("/srv/maler/etikett.zpl"));
    QCOMPARE(Edit("Xml").text(), QString());
    QCOMPARE(Edit("Printer").text(), QStringLiteral("ut.prn"));
    QCOMPARE(QApplication::focusWidget(), &Edit("Mal"));
    QCOMPARE(Edit("Mal").selectedText(), QStringLiteral("/srv/maler/etikett.zpl"));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Lage printerfil"));
  }

  void typingAndEnterMakeThePrinterFileAndShowTheMessage() {
    WriteFile(Ini(), "[Variabler]\nFirma=Tandrel AS\n");
    Start();
    TypePaths(QStringLiteral("mal.txt"));

    Box box;
    PressOkOfNextBox(box);
    QTest::keyClick(&Edit("Printer"), Qt::Key_Return);

    ExpectBox(box, QMessageBox::NoIcon, QStringLiteral("Printerfil generert!"));
    QCOMPARE(ReadFile(File(QStringLiteral("ut.prn"))),
             QByteArray("Til Bl\xC3\xA5"
                        "b\xC3\xA6r AS, Troms\xC3\xB8: Tandrel AS."));
    const QByteArray settings = ReadFile(Ini());
    for (const char* key : {"Mal", "Xml", "Printer"}) {
      const QString name = QString::fromLatin1(key);
      QVERIFY2(settings.contains((name + QLatin1Char('=') + Edit(key).text()).toUtf8()), key);
    }
    QVERIFY(settings.contains("Firma=Tandrel AS"));
    QVERIFY(window_->isVisible());
  }

  void shiftEnterInAFieldRunsNothing() {
    Start();
    TypePaths(QStringLiteral("mal.txt"));
    QTest::keyClick(&Edit("Printer"), Qt::Key_Return, Qt::ShiftModifier);
    QVERIFY(!QFile::exists(File(QStringLiteral("ut.prn"))));
    QVERIFY(!QFile::exists(Ini()));
  }

  void aFailureShowsTheErrorBoxAndTheWindowGoesOn() {
    Start();
    TypePaths(QStringLiteral("finnes ikke.txt"));

    Box error;
    PressOkOfNextBox(error);
    QTest::mouseClick(&Button("GenererBtn"), Qt::LeftButton);
    ExpectBox(error, QMessageBox::Critical, QStringLiteral("The specified file was not found."));
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    // The paths were stored before the failure; no printer file was made.
    QVERIFY(ReadFile(Ini()).contains("finnes ikke.txt"));
    QVERIFY(!QFile::exists(File(QStringLiteral("ut.prn"))));

    // The window takes input again: the field is mended and Enter runs once more.
    QVERIFY(window_->isVisible());
    Type("Mal", File(QStringLiteral("mal.txt")));
    Box message;
    PressOkOfNextBox(message);
    QTest::keyClick(&Edit("Mal"), Qt::Key_Enter);
    QCOMPARE(message.text, QStringLiteral("Printerfil generert!"));
    QCOMPARE(ReadFile(File(QStringLiteral("ut.prn"))),
             QByteArray("Til Bl\xC3\xA5"
                        "b\xC3\xA6r AS, Troms\xC3\xB8: ."));
  }

  void escapeDoesNothing() {
    WriteFile(Ini(), "[Program]\nMal=a\nXml=b\nPrinter=c\n");
    Start();
    const QByteArray settings = ReadFile(Ini());
    for (const char* name : {"Mal", "Xml", "Printer"}) {
      QTest::keyClick(&Edit(name), Qt::Key_Escape);
    }
    QTest::keyClick(&Button("GenererBtn"), Qt::Key_Escape);
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QTest::qWait(50);
    QVERIFY(window_->isVisible());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(Edit("Mal").text(), QStringLiteral("a"));
    QCOMPARE(Edit("Printer").text(), QStringLiteral("c"));
    QCOMPARE(ReadFile(Ini()), settings);
  }

  void tabRunsThroughTheFieldsAndButtonsAndSelectsTheFieldText() {
    WriteFile(Ini(), "[Program]\nMal=a\nXml=bb\nPrinter=ccc\n");
    Start();
    QStringList visited;
    for (int step = 0; step < 5; ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* focus = QApplication::focusWidget();
      visited << (focus != nullptr ? focus->objectName() : QStringLiteral("<none>"));
      if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
        QCOMPARE(edit->selectedText(), edit->text());
      }
    }
    QCOMPARE(visited, (QStringList{QStringLiteral("Xml"), QStringLiteral("Printer"),
                                   QStringLiteral("GenererBtn"), QStringLiteral("AvsluttBtn"),
                                   QStringLiteral("Mal")}));
    for (const char* name : {"MalButton", "XmlButton", "PrinterButton"}) {
      QCOMPARE(window_->findChild<QToolButton*>(QString::fromLatin1(name))->focusPolicy(),
               Qt::NoFocus);
    }
  }

  void theWaitPointerCoversAllWindowsUntilTheDefaultComesBack() {
    Start();
    window_->SetBusy(true);
    QVERIFY(QGuiApplication::overrideCursor() != nullptr);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Setting it twice does not need two resets.
    window_->SetBusy(true);
    window_->SetBusy(false);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    window_->SetBusy(false);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
  }

  void enterOnTheFocusedAvsluttClosesTheWindowWithoutARun() {
    WriteFile(Ini(), "[Program]\nMal=a\n");
    const QByteArray settings = ReadFile(Ini());
    Start();
    Button("AvsluttBtn").setFocus(Qt::TabFocusReason);
    QTest::keyClick(&Button("AvsluttBtn"), Qt::Key_Return);
    QVERIFY(!window_->isVisible());
    QCOMPARE(ReadFile(Ini()), settings);
  }

  void browseOpensInDataAndFillsOnlyItsField() {
    Start();
    Type("Xml", QStringLiteral("skrevet for hånd"));
    const QString data = File(QStringLiteral("Data"));
    WriteFile(data + QStringLiteral("/finnes.prn"), "gammel");

    // The open dialog: a name that does not exist is taken as typed.
    QString openedIn;
    WhenModalIsUp([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(dialog != nullptr);
      openedIn = dialog->directory().absolutePath();
      EnterNameAndConfirm(*dialog, QStringLiteral("ny mal"));
    });
    QTest::mouseClick(window_->findChild<QToolButton*>(QStringLiteral("MalButton")),
                      Qt::LeftButton);
    QCOMPARE(openedIn, data);
    QCOMPARE(Edit("Mal").text(), data + QStringLiteral("/ny mal"));
    QCOMPARE(Edit("Xml").text(), QStringLiteral("skrevet for hånd"));

    // The save dialog: an existing file asks nothing and is only put into the field; a name
    // without an extension gets none.
    for (const QString& name : {QStringLiteral("finnes.prn"), QStringLiteral("ut")}) {
      WhenModalIsUp([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        EnterNameAndConfirm(*dialog, name);
      });
      const QuestionWatch question;
      QTest::mouseClick(window_->findChild<QToolButton*>(QStringLiteral("PrinterButton")),
                        Qt::LeftButton);
      QVERIFY2(!question.Asked(), "the save dialog asked before taking the file");
      QVERIFY(QApplication::activeModalWidget() == nullptr);
      QCOMPARE(Edit("Printer").text(), data + QLatin1Char('/') + name);
    }
    QCOMPARE(ReadFile(data + QStringLiteral("/finnes.prn")), QByteArray("gammel"));

    // Cancelling leaves the field as typed.
    WhenModalIsUp([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    QTest::mouseClick(window_->findChild<QToolButton*>(QStringLiteral("XmlButton")),
                      Qt::LeftButton);
    QCOMPARE(Edit("Xml").text(), QStringLiteral("skrevet for hånd"));
    QVERIFY(!QFile::exists(Ini()));
  }

  void avsluttEndsTheProgramWithExitCodeZeroAndWritesNothing() {
    WriteFile(Ini(), "[Program]\nMal=a\n");
    const QByteArray settings = ReadFile(Ini());
    TApplication Application(Exe().toStdU16String());
    Application.SetTitle(kTitle.toStdU16String());
    Application.CreateForm();
    QString focusAtStart;
    QTimer::singleShot(50, [&] {
      MainWindow* window = Application.MainForm();
      if (QWidget* focus = QApplication::focusWidget()) {
        focusAtStart = focus->objectName();
      }
      auto* mal = window->findChild<QLineEdit*>(QStringLiteral("Mal"));
      QTest::keyClicks(mal, QStringLiteral("endret"));
      QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("AvsluttBtn")),
                        Qt::LeftButton);
    });
    // Should the click fail to end the loop, end it here with a code the test rejects.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
    QCOMPARE(Application.Run(), 0);
    QCOMPARE(focusAtStart, QStringLiteral("Mal"));
    QCOMPARE(ReadFile(Ini()), settings);
  }
};

}  // namespace tandrel::qt

QTEST_MAIN(tandrel::qt::MainWindowTest)
#include "main_window_test.moc"
