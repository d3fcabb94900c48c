// The settings store: flag parsing, stored forms, defaults and restore.

#include <QSettings>
#include <QTest>

#include "app/settings_store.h"
#include "gui_fixture.h"

using namespace tarvel;

namespace {

// The raw helpers below and SettingsStore open the same store through this one name, which is why
// init() can empty it for both.
const QString kProgram = QStringLiteral("tarvel-settings-test");

// Reads a value as stored, past SettingsStore, so the newline behind a flag stays visible. A
// missing key reads as an empty string.
QString Raw(const char* key) {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, "TARVEL", kProgram);
  return s.value(QStringLiteral("TarveSet/") + key).toString();
}

// The temporary QSettings writes its change out when it is destroyed, so a Load() after this call
// finds the value.
void Store(const char* key, const QString& value) {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, "TARVEL", kProgram);
  s.setValue(QStringLiteral("TarveSet/") + key, value);
}

}  // namespace

// QtTest calls init() before each test function and again before each data row, so no case sees
// what another stored.
class SettingsTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { testing::ClearSettings(kProgram); }

  void parseFlag_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flag");
    QTest::newRow("stored on") << "1\n" << 1;
    QTest::newRow("stored off") << "0\n" << 0;
    QTest::newRow("hex") << "0x10" << 16;
    QTest::newRow("octal") << "010" << 8;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    // The number is cut to a signed byte: 256 is 0x100 and leaves 0, while 255 is 0xFF and reads
    // as -1.
    QTest::newRow("low 8 bits") << "256" << 0;
    QTest::newRow("255 is -1") << "255" << -1;
    QTest::newRow("blanks and sign") << " \t-1" << -1;
    QTest::newRow("bare 0x") << "0x" << 0;
    QTest::newRow("digits then junk") << "12ab" << 12;
    // Clamping comes before the cut to 8 bits. The low row proves it: the lower limit ends in 0x00
    // and gives 0, while -99999999999 itself ends in 0x01 and would give 1.
    QTest::newRow("saturates high") << "99999999999" << -1;
    QTest::newRow("saturates low") << "-99999999999" << 0;
  }
  void parseFlag() {
    QFETCH(QString, text);
    QFETCH(int, flag);
    QCOMPARE(int(ParseFlag(text.toStdString())), flag);
  }

  void defaultsOnFirstStart() {
    // Starts as the opposite of the expected value, so Load() has to write it.
    bool restore = true;
    const Settings s = SettingsStore(kProgram).Load(restore);
    QVERIFY(!restore);
    QVERIFY(s.readPath.empty() && s.wrPath.empty());
    QCOMPARE(s.targetText, std::string("89"));
    QCOMPARE(s.limitText, std::string("0.1"));
    // Paired with expected[] by position; a flag added to one list needs its default at the same
    // place in the other, and a larger loop bound.
    const int flags[] = {s.overWrite, s.tone, s.hizumiMode, s.autoPlay,
                         s.infolderPlay, s.outfolderPlay, s.convPlay, s.autoRecover};
    const int expected[] = {0, 1, 0, 1, 0, 1, 1, 1};
    for (int i = 0; i < 8; ++i) QCOMPARE(flags[i], expected[i]);
  }

  void savesStoredFormsAndReadsThemBack() {
    Settings s;
    s.readPath = "/music/入力";
    s.wrPath = "/music/出力";
    s.targetText = "89.0";
    s.limitText = "0.100";
    s.overWrite = 1;
    s.tone = 0;
    s.hizumiMode = -1;
    SettingsStore(kProgram).Save(s);
    // Flags are stored as decimal text with a newline, the two number texts exactly as typed.
    QCOMPARE(Raw("OVER_WRITE"), QStringLiteral("1\n"));
    QCOMPARE(Raw("TONE"), QStringLiteral("0\n"));
    QCOMPARE(Raw("HIZUMI_MODE"), QStringLiteral("-1\n"));
    QCOMPARE(Raw("GAIN"), QStringLiteral("89.0"));
    QCOMPARE(Raw("HIZUMI_VAL"), QStringLiteral("0.100"));
    QCOMPARE(Raw("READ_PATH"), QStringLiteral("/music/入力"));

    bool restore = false;
    const Settings back = SettingsStore(kProgram).Load(restore);
    QVERIFY(restore);
    QCOMPARE(back.readPath, s.readPath);
    QCOMPARE(back.targetText, s.targetText);
    QCOMPARE(int(back.overWrite), 1);
    QCOMPARE(int(back.tone), 0);
    QCOMPARE(int(back.hizumiMode), -1);
  }

  void restoreNeedsBothFolders_data() {
    QTest::addColumn<QString>("readPath");
    QTest::addColumn<QString>("wrPath");
    QTest::addColumn<bool>("restore");
    QTest::newRow("only input") << "/a" << "" << false;
    QTest::newRow("only output") << "" << "/b" << false;
    QTest::newRow("both") << "/a" << "/b" << true;
  }
  void restoreNeedsBothFolders() {
    QFETCH(QString, readPath);
    QFETCH(QString, wrPath);
    QFETCH(bool, restore);
    // An empty column leaves its key absent instead of storing an empty text.
    if (!readPath.isEmpty()) Store("READ_PATH", readPath);
    if (!wrPath.isEmpty()) Store("WR_PATH", wrPath);
    bool restoreFolders = !restore;
    SettingsStore(kProgram).Load(restoreFolders);
    QCOMPARE(restoreFolders, restore);
  }
};

// The test main declares this function, since the class is visible only here, and deletes the
// object after its run.
QObject* NewSettingsTest() { return new SettingsTest; }

#include "settings_test.moc"
