/*
 * Builds the shared setup for lookup editor tests. An in-memory client list holds three names by
 * default. A repair list's rows point at client 2, at a missing client 999 and at no client, and
 * each list is wrapped in a data source. makeEditor puts a TwudloDBLookupEdit over the client list
 * in a fresh window, bound to the repairs' ClntID when asked, with a second line edit for moving
 * the focus away. typeText sends key presses one character at a time so Cyrillic names can be
 * typed.
 */
#pragma once
// Lists for the lookup editor tests: clients (ID, Nm, Adr, Tel, Eml) and repairs whose ClntID
// field receives the chosen key.
#include "controls/wudlodblookupedit.h"
#include "platform/dataset/memdataset.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>
#include <memory>

// Types text key by key (QTest::keyClicks takes only Latin-1 letters).
inline void typeText(QWidget* widget, const QString& text, int msBetween = -1)
{
    for (const QChar ch : text) {
        // The key code is the upper-case character's code point with the character itself as text,
        // so "и" is sent as the key of "И" with the text "и".
        const auto key = Qt::Key(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(ch), Qt::NoModifier);
        // A positive delay lets the editor's search timer run between keys; the default -1 types
        // without waiting.
        if (msBetween > 0)
            QTest::qWait(msBetween);
    }
}

struct LookupFixture {
    TMemDataSet clients{QStringLiteral("Clnt")};
    TMemDataSet repairs{QStringLiteral("Dvc")};
    TDataSource dsClients{&clients};
    TDataSource dsRepairs{&repairs};
    std::unique_ptr<QWidget> window;
    // Filled by makeEditor; null before it is called.
    QLineEdit* other = nullptr;  // somewhere else to put the focus
    TwudloDBLookupEdit* edit = nullptr;

    // IDs are given 1, 2, 3 in list order, so the default "Петров" gets ID 2, the client the first
    // repair refers to.
    explicit LookupFixture(const QStringList& names = {QStringLiteral("Иванов"), QStringLiteral("Петров"),
                                                       QStringLiteral("Сидоров-Иванов")})
    {
        clients.AddField(QStringLiteral("ID"), ftInteger);
        clients.AddField(QStringLiteral("Nm"), ftString, 100);
        clients.AddField(QStringLiteral("Adr"), ftString, 100);
        clients.AddField(QStringLiteral("Tel"), ftString, 30);
        clients.AddField(QStringLiteral("Eml"), ftString, 50);
        // Dt is declared but every row leaves it Null.
        clients.AddField(QStringLiteral("Dt"), ftDateTime);
        clients.CreateDataSet();
        int id = 1;
        for (const QString& n : names) {
            clients.AppendRecord({id, n, QStringLiteral("Адрес %1").arg(id), QStringLiteral("555-%1").arg(id),
                                  QStringLiteral("c%1@example.org").arg(id), QVariant()});
            ++id;
        }
        // The client list starts on its first record, so currentName first gives the first name.
        clients.First();
        repairs.AddField(QStringLiteral("DvcID"), ftInteger);
        repairs.AddField(QStringLiteral("ClntID"), ftInteger);
        repairs.CreateDataSet();
        repairs.AppendRecord({10, 2});
        // Repair 11 refers to a client that does not exist, and repair 12 to none.
        repairs.AppendRecord({11, 999});
        repairs.AppendRecord({12, QVariant()});
        repairs.First();
    }

    // A window with the editor (unbound unless bind()) above another line edit.
    TwudloDBLookupEdit* makeEditor(bool bound, QPoint at = QPoint(100, 100))
    {
        // A second call replaces the window, and the earlier editor and line edit are deleted with
        // it as its children.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        edit = new TwudloDBLookupEdit(window.get());
        edit->setObjectName(QStringLiteral("lcbClnt"));
        other = new QLineEdit(window.get());
        other->setObjectName(QStringLiteral("edOther"));
        layout->addWidget(edit);
        layout->addWidget(other);
        layout->addStretch();
        window->resize(300, 200);
        window->move(at);
        // A 20 ms search delay keeps waits for a search short.
        edit->SetSearchDelay(20);
        edit->SetLookupSource(&dsClients);
        edit->SetLookupField(QStringLiteral("ID"));
        edit->SetLookupDisplay(QStringLiteral("Nm"));
        if (bound) {
            edit->SetDataSource(&dsRepairs);
            edit->SetDataField(QStringLiteral("ClntID"));
        }
        window->show();
        // Activating the window lets focus and key events reach the editor.
        QApplication::setActiveWindow(window.get());
        return edit;
    }

    void focusEditor()
    {
        edit->setFocus(Qt::OtherFocusReason);
        // Processing events delivers the focus change before the test goes on.
        QApplication::processEvents();
    }
    // Reads the name of the client list's current record.
    QString currentName() { return clients.FieldByName(QStringLiteral("Nm")).AsString(); }
};
