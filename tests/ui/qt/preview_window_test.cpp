// The Linux preview window "Forhåndsvisning", driven from the main window as a user would:
// F5, the context menu, paging, zoom, "Generer"; what it shows is read from its widgets and
// from its picture.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "ui/qt/main_window.h"

namespace tandrel::qt {
namespace {

const QString kTitle = QStringLiteral("Printerfil for r\u00f8r");

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A label print-width by label-length dots with a solid black square of 100 dots at
// (left, 50), and a line filled from the data.
QByteArray Label(int width, int length, int left) {
  return QStringLiteral(
             "^XA\r\n^PW%1\r\n^LL%2\r\n^FO%3,50^GB100,100,100^FS\r\n"
             "^FO10,200^A0N,30,30^FD[Kunde] [Mangler]^FS\r\n^XZ\r\n")
      .arg(width)
      .arg(length)
      .arg(left)
      .toUtf8();
}

// Presses "OK" in the next message box from inside its own loop.
void PressOkOfNextBox(QDeadlineTimer deadline = QDeadlineTimer(30000)) {
  QTimer::singleShot(5, [deadline] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      box->button(QMessageBox::Ok)->click();
    } else if (!deadline.hasExpired()) {
      PressOkOfNextBox(deadline);
    }
  });
}

// Runs act on the next popup menu from inside its own loop.
void WhenMenuIsUp(std::function<void(QMenu&)> act,
                  QDeadlineTimer deadline = QDeadlineTimer(30000)) {
  QTimer::singleShot(5, [act = std::move(act), deadline] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      act(*menu);
    } else if (!deadline.hasExpired()) {
      WhenMenuIsUp(act, deadline);
    }
  });
}

}  // namespace

class PreviewWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<MainWindow> window_;

  QString File(const QString& name) const { return dir_->filePath(name); }
  PreviewWindow& Preview() const { return *window_->Preview(); }
  template <typename Widget>
  Widget& InPreview(const char* name) const {
    return *Preview().findChild<Widget*>(QString::fromLatin1(name));
  }
  QString PageText() const { return InPreview<QLabel>("Side").text(); }
  const QImage& Picture() const { return InPreview<LabelCanvas>("Etikett").Image(); }

  void Start() {
    window_ = std::make_unique<MainWindow>(File(QStringLiteral("gen")).toStdU16String(), kTitle);
    window_->Form().FormCreate();
    window_->ShowCentred();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    window_->findChild<QLineEdit*>(QStringLiteral("Mal"))->setText(File(QStringLiteral("mal.zpl")));
    window_->findChild<QLineEdit*>(QStringLiteral("Xml"))
        ->setText(File(QStringLiteral("data.xml")));
    window_->findChild<QLineEdit*>(QStringLiteral("Printer"))
        ->setText(File(QStringLiteral("ut.prn")));
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    WriteFile(File(QStringLiteral("mal.zpl")), Label(400, 300, 40) + Label(600, 200, 300));
    WriteFile(File(QStringLiteral("data.xml")), "<variable name=\"Kunde\">Kari</variable>");
  }

  void cleanup() {
    window_.reset();
    dir_.reset();
  }

  // F5 in a field of the main window opens the preview of the fields' files; nothing is
  // written, neither the printer file nor the settings file.
  void f5OpensThePreviewOfTheFields() {
    Start();
    QTest::keyClick(window_->findChild<QLineEdit*>(QStringLiteral("Xml")), Qt::Key_F5);
    QVERIFY(window_->Preview() != nullptr);
    QVERIFY(Preview().isVisible());
    QCOMPARE(Preview().windowTitle(), QStringLiteral("Forh\u00e5ndsvisning"));
    QCOMPARE(PageText(), QStringLiteral("Etikett 1 av 2"));
    QCOMPARE(Picture().size(), QSize(400, 300));
    QVERIFY(!InPreview<QPushButton>("Forrige").isEnabled());
    QVERIFY(InPreview<QPushButton>("Neste").isEnabled());
    QVERIFY(
        InPreview<QLabel>("Merknader")
            .text()
            .contains(QStringLiteral("[Mangler] p\u00e5 linje 5 har ingen verdi og er fjernet")));
    QVERIFY(!QFile::exists(File(QStringLiteral("ut.prn"))));
    QVERIFY(!QFile::exists(File(QStringLiteral("gen.ini"))));
  }

  // Paging and zoom: the picture of each label; at 1:1 the canvas is the label's size and
  // shows its black square where the label has it.
  void pagesAndZooms() {
    Start();
    window_->OpenPreview();
    // The keys go to the window the user works in: the preview, once it opened. (The
    // offscreen platform has no window manager to make it active, so the test does.)
    QApplication::setActiveWindow(&Preview());
    QVERIFY(QTest::qWaitForWindowActive(&Preview()));
    QTest::keyClick(&InPreview<QPushButton>("Zoom"), Qt::Key_Right);
    QCOMPARE(PageText(), QStringLiteral("Etikett 2 av 2"));
    QCOMPARE(Picture().size(), QSize(600, 200));
    QVERIFY(!InPreview<QPushButton>("Neste").isEnabled());

    auto& zoom = InPreview<QPushButton>("Zoom");
    QCOMPARE(zoom.text(), QStringLiteral("1:1"));
    zoom.click();
    QCOMPARE(zoom.text(), QStringLiteral("Tilpass"));
    auto& canvas = InPreview<LabelCanvas>("Etikett");
    QCOMPARE(canvas.size(), QSize(600, 200));
    const QImage shown = canvas.grab().toImage();
    QCOMPARE(QColor(shown.pixel(350, 100)), QColor(Qt::black));  // inside the square
    QCOMPARE(QColor(shown.pixel(100, 100)), QColor(Qt::white));  // beside it

    InPreview<QPushButton>("Forrige").click();
    QCOMPARE(PageText(), QStringLiteral("Etikett 1 av 2"));
    QCOMPARE(canvas.size(), QSize(400, 300));
    QCOMPARE(QColor(canvas.grab().toImage().pixel(90, 100)), QColor(Qt::black));

    QTest::keyClick(&Preview(), Qt::Key_Escape);
    QVERIFY(!Preview().isVisible());
  }

  // The main window's context menu has the item, and it opens the preview.
  void theContextMenuOpensThePreview() {
    Start();
    QString item;
    WhenMenuIsUp([&item](QMenu& menu) {
      item = menu.actions().value(0) != nullptr ? menu.actions().value(0)->text() : QString();
      QTest::keyClick(&menu, Qt::Key_Down);
      QTest::keyClick(&menu, Qt::Key_Return);
    });
    const QPoint inside(10, 140);
    QContextMenuEvent event(QContextMenuEvent::Mouse, inside, window_->mapToGlobal(inside));
    QApplication::sendEvent(window_.get(), &event);
    QCOMPARE(item, QStringLiteral("Forh\u00e5ndsvisning\tF5"));
    QVERIFY(window_->Preview() != nullptr && Preview().isVisible());
    QCOMPARE(PageText(), QStringLiteral("Etikett 1 av 2"));
  }

  // "Generer" writes the printer file, and the open preview follows the run.
  void generererUpdatesTheOpenPreview() {
    Start();
    window_->OpenPreview();
    QCOMPARE(PageText(), QStringLiteral("Etikett 1 av 2"));
    WriteFile(File(QStringLiteral("mal.zpl")),
              Label(200, 100, 10) + Label(300, 100, 10) + Label(500, 100, 10));
    PressOkOfNextBox();
    window_->findChild<QPushButton*>(QStringLiteral("GenererBtn"))->click();
    QVERIFY(QFile::exists(File(QStringLiteral("ut.prn"))));
    QCOMPARE(PageText(), QStringLiteral("Etikett 1 av 3"));
    QCOMPARE(Picture().size(), QSize(200, 100));
  }
};

}  // namespace tandrel::qt

QTEST_MAIN(tandrel::qt::PreviewWindowTest)
#include "preview_window_test.moc"
