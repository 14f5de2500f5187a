// The udev rule in the tree, read as text (udev itself does not run on a build machine), and
// the README's words on installing it.

#include <QFile>
#include <QFileInfo>
#include <QMultiMap>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QString kRulesPath = QStringLiteral(TORVAKE_SOURCE_DIR "/udev/70-torvake.rules");

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// One rule: its keys with operator and value, e.g. "SUBSYSTEM==" -> "hidraw".
using Rule = QMultiMap<QString, QString>;

// The rules of a rules file; comments and empty lines are skipped. A line that is not made of
// KEY op "value" pairs gives a rule with the key "unreadable".
QList<Rule> parseRules(const QString& text) {
    static const QRegularExpression pair(QStringLiteral(
        "^\\s*([A-Z]+(?:\\{[^}]*\\})?)\\s*(==|!=|\\+=|-=|:=|=)\\s*\"([^\"]*)\"\\s*(,|$)"));
    QList<Rule> rules;
    for (const QString& raw : text.split('\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        Rule rule;
        QString rest = line;
        while (!rest.isEmpty()) {
            const QRegularExpressionMatch match = pair.match(rest);
            if (!match.hasMatch()) {
                rule.insert(QStringLiteral("unreadable"), rest);
                break;
            }
            rule.insert(match.captured(1) + match.captured(2), match.captured(3));
            rest = rest.mid(match.capturedLength());
        }
        rules << rule;
    }
    return rules;
}

}  // namespace

class TestUdevRules final : public QObject {
    Q_OBJECT
private slots:
    void namesExactlyTheTwoProductsOnHidraw();
    void comesBeforeSystemdAppliesTheTag();
    void readmeInstallsAndReloads();
};

void TestUdevRules::namesExactlyTheTwoProductsOnHidraw() {
    const QString text = readText(kRulesPath);
    QVERIFY2(!text.isEmpty(), qPrintable(kRulesPath));
    const QList<Rule> rules = parseRules(text);
    QStringList products;
    for (const Rule& rule : rules) {
        const QStringList keys = rule.keys();
        // Matched on the hidraw node of vendor 0483 and one product; the only change is the
        // tag that gives the user at the seat access: no mode, group or program for anyone.
        QCOMPARE(keys,
                 (QStringList{"ATTRS{idProduct}==", "ATTRS{idVendor}==", "SUBSYSTEM==", "TAG+="}));
        QCOMPARE(rule.value("SUBSYSTEM=="), QString("hidraw"));
        QCOMPARE(rule.value("ATTRS{idVendor}=="), QString("0483"));
        QCOMPARE(rule.value("TAG+="), QString("uaccess"));
        products << rule.value("ATTRS{idProduct}==");
    }
    products.sort();
    QCOMPARE(products, (QStringList{"0522", "0524"}));
}

void TestUdevRules::comesBeforeSystemdAppliesTheTag() {
    // systemd's 73-seat-late.rules turns the uaccess tag into access: a later file is too late.
    const QString name = QFileInfo(kRulesPath).fileName();
    QVERIFY(name.endsWith(QLatin1String(".rules")));
    bool numbered = false;
    const int number = name.section('-', 0, 0).toInt(&numbered);
    QVERIFY2(numbered, qPrintable(name));
    QVERIFY2(number < 73, qPrintable(name));
}

void TestUdevRules::readmeInstallsAndReloads() {
    const QString readme = readText(QStringLiteral(TORVAKE_SOURCE_DIR "/README.md"));
    // The heading the programs' debug line points to, and one command that installs the rule
    // and makes udev apply it.
    QVERIFY(readme.contains(QLatin1String("### Access to the devices")));
    const QStringList commands = readme.split('\n').filter(QLatin1String("udevadm"));
    QCOMPARE(commands.size(), 1);
    const QString command = commands.first();
    QVERIFY2(command.startsWith(QLatin1String("sudo cp udev/70-torvake.rules /etc/udev/rules.d/")),
             qPrintable(command));
    QVERIFY2(command.contains(QLatin1String("&& sudo udevadm control --reload-rules")),
             qPrintable(command));
    QVERIFY2(command.contains(QLatin1String("&& sudo udevadm trigger")), qPrintable(command));
}

QTEST_APPLESS_MAIN(TestUdevRules)
#include "tst_udevrules.moc"
