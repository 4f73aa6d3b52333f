// The settings window's pages: their controls, named as the settings table names them, and
// laid out with Qt's layouts.
#include "controls/dbfieldwidgets.h"
#include "controls/wudlodateedit.h"
#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "controls/wudlorxdbgrid.h"
#include "core/gunit.h"
#include "coreui/potranslator.h"
#include "platform/i18n/windowtext.h"
#include "refbooks/cfg/frm_cfg.h"
#include "refbooks/cfg/frm_cfg_rs.h"
#include "refbooks/cfg/radiogroup.h"
#include "refbooks/hbshared.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives a widget its object name and hands the same pointer back, so creating, naming and storing
// a widget fit in one expression such as named(new QLineEdit(page), "edNumFmt").
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A label that names its field (its mnemonic moves there).
QLabel* labelFor(QWidget* parent, const QString& text, QWidget* field)
{
    auto* label = new QLabel(text, parent);
    QWidget* target = field;
    // A TwudloCustomDBLookupEdit is a composite, so the buddy is its inner Edit(); the mnemonic
    // then focuses the text the user types in rather than the outer widget. Any other field is its
    // own buddy.
    if (auto* lookup = qobject_cast<TwudloCustomDBLookupEdit*>(field))
        target = lookup->Edit();
    label->setBuddy(target);
    return label;
}

// The stored value is the key field and the shown text is the display field. Note the argument
// order, display before key, as in lookupEdit(page, "lcbDfltBrnd", "BrndNm", "BrndID").
TwudloDBLookupEdit* lookupEdit(QWidget* parent, const char* name, const char* display, const char* key)
{
    auto* edit = named(new TwudloDBLookupEdit(parent), name);
    edit->SetLookupField(QLatin1String(key));
    edit->SetLookupDisplay(QLatin1String(display));
    // Only entries from the list are accepted, and typing matches anywhere in an entry, not just
    // at its start.
    edit->SetOnlyFromListValues(true);
    edit->SetSearchOnlyFromBegin(false);
    return edit;
}

// The range is inclusive at both ends, and QSpinBox keeps the value inside it; spinBox(page,
// "edChkDt", 0, 365) allows 0 through 365.
QSpinBox* spinBox(QWidget* parent, const char* name, int minimum, int maximum)
{
    auto* spin = named(new QSpinBox(parent), name);
    spin->setRange(minimum, maximum);
    spin->setMaximumWidth(90);  // a few digits; it need not stretch across the page
    return spin;
}

// The button shows only an icon, so the hint serves both as tooltip and as the accessible name a
// screen reader announces; auto-raise draws it flat until hovered.
QToolButton* toolButton(QWidget* parent, const char* name, const char* icon, const QString& hint)
{
    auto* button = named(new QToolButton(parent), name);
    button->setIcon(BookToolIcon(icon));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setAutoRaise(true);
    return button;
}

TRadioGroup* radioGroup(QWidget* parent, const char* name, const QString& title, const QStringList& items)
{
    auto* group = named(new TRadioGroup(title, parent), name);
    group->SetItems(items);
    return group;
}

// Reads each resource string's text at the moment the page is built and keeps the given order, so
// the n-th pointer becomes the n-th item of the list, group or combo box it feeds.
QStringList texts(std::initializer_list<const ResourceString*> strings)
{
    QStringList list;
    for (const ResourceString* s : strings)
        list << s->text();
    return list;
}

// The items carry no data values of their own, only their text and their position in the list.
QComboBox* dropDownList(QWidget* parent, const char* name, const QStringList& items)
{
    auto* list = named(new QComboBox(parent), name);
    list->addItems(items);
    return list;
}

// Names of devices and taxes in the interface language (the setting keeps the position).
QStringList windowTexts(const QStringList& texts)
{
    QStringList translated;
    for (const QString& text : texts)
        translated << WindowText(text);
    return translated;
}

// Every page gets a 4-pixel gap on the left, beside the page list, and no margin on the other
// sides.
QVBoxLayout* pageLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 0, 0, 0);
    return layout;
}

}  // namespace

// Builds the whole window: the page list on the left, the stack of pages on the right and the OK
// row beneath. Each page builder below is called from here exactly once.
void TfrmCfg::buildPages()
{
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    lb = named(new QListWidget(this), "lb");
    // The list has no visible caption, so it carries an accessible name of its own.
    lb->setAccessibleName(QStringLiteral("Настройки"));
    // The ten titles are in the same order as the ten pages added to nb below, so row i of lb and
    // page i of nb describe the same page. A new page needs its title and its builder at the same
    // position.
    lb->addItems(texts({&frm_cfg::rs034, &frm_cfg::rs035, &frm_cfg::rs036, &frm_cfg::rs037, &frm_cfg::rs038, &frm_cfg::rs039,
                        &frm_cfg::rs040, &frm_cfg::rs041, &frm_cfg::rs042, &frm_cfg::rs046}));
    // The fixed width fits the widest title: the width hint of column 0, plus one frame on each
    // side, plus 12 pixels of slack. A 180-pixel title with a 1-pixel frame gives 180 + 2 + 12 =
    // 194.
    lb->setFixedWidth(lb->sizeHintForColumn(0) + 2 * lb->frameWidth() + 12);
    body->addWidget(lb);
    nb = named(new QStackedWidget(this), "nb");
    // A braced list is evaluated left to right, so the pages are built in the order listed and
    // each builder has set its members before the next one runs.
    for (QWidget* page :
         {buildNumberingPage(), buildNotificationPage(), buildComboBoxPage(), buildOtherPage(), buildLanguagePage(),
          buildColourPage(), buildMergePage(), buildFiscalPage(), buildShopPage(), buildMaintenancePage()})
        nb->addWidget(page);
    // Stretch 1 gives all spare width to the pages, while the list keeps its fixed width.
    body->addWidget(nb, 1);
    layout->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    btOk = named(new QPushButton(QStringLiteral("OK"), this), "btOk");
    // As the default button it is pressed by Enter unless the focused widget uses the key itself.
    btOk->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    layout->addLayout(buttons);
}

QWidget* TfrmCfg::buildNumberingPage()
{
    // Created without a parent; the page becomes the stack's child when buildPages adds it to nb.
    auto* page = named(new QWidget, "pgNumbering");
    auto* layout = pageLayout(page);
    cbAutoNum = named(new QCheckBox(QStringLiteral("Включить нумерацию по счетчику"), page), "cbAutoNum");
    layout->addWidget(cbAutoNum);
    auto* form = new QFormLayout;
    // Up to 20 digits, and 0 is accepted as well.
    edNumCharCnt = spinBox(page, "edNumCharCnt", 0, 20);
    edNumFmt = named(new QLineEdit(page), "edNumFmt");
    // The tooltip documents the two placeholders: [N] for the counter value and [YY] for the last
    // two digits of the year.
    edNumFmt->setToolTip(QStringLiteral("[N] - значение счетчика, [YY] - последние две цифры года"));
    edNextNum = named(new TDBEdit(page), "edNextNum");
    // Unlike the two fields above, which have no data link, this one is bound to the DocCntr field
    // through its data link.
    edNextNum->DataLink()->SetDataField(QStringLiteral("DocCntr"));
    form->addRow(labelFor(page, QStringLiteral("Кол-во цифр номера:"), edNumCharCnt), edNumCharCnt);
    form->addRow(labelFor(page, QStringLiteral("Формат номера:"), edNumFmt), edNumFmt);
    form->addRow(labelFor(page, QStringLiteral("Значение счетчика:"), edNextNum), edNextNum);
    layout->addLayout(form);
    // The trailing stretch keeps the rows at the top when the page is taller than they are.
    layout->addStretch(1);
    return page;
}

QWidget* TfrmCfg::buildNotificationPage()
{
    auto* page = named(new QWidget, "pgNotification");
    auto* layout = pageLayout(page);
    cbNtfEnable = named(new QCheckBox(QStringLiteral("Включить уведомления о смене статуса"), page), "cbNtfEnable");
    layout->addWidget(cbNtfEnable);
    auto* mode = new QHBoxLayout;
    // Item 0 is the e-mail mode and item 1 the messenger mode, the same indices as the two pages
    // of nbNtfMode below.
    rgNtfMode = radioGroup(page, "rgNtfMode", QStringLiteral("Способ уведомления"), texts({&frm_cfg::rs027, &frm_cfg::rs028}));
    mode->addWidget(rgNtfMode);
    cbNtfQr = named(new QCheckBox(QStringLiteral("Показывать уведомление перед оправкой"), page), "cbNtfQr");
    // Stretch 1 and bottom alignment place the checkbox beside the group, level with its lowest
    // line.
    mode->addWidget(cbNtfQr, 1, Qt::AlignBottom);
    layout->addLayout(mode);

    // The e-mail settings for mode 0, the messenger's description for mode 1.
    nbNtfMode = named(new QStackedWidget(page), "nbNtfMode");
    auto* mail = named(new QGroupBox(QStringLiteral("Настройки EMail"), nbNtfMode), "gbSMTP");
    auto* mailForm = new QGridLayout(mail);
    edSMTPSrv = named(new QLineEdit(mail), "edSMTPSrv");
    edSMTPPrt = named(new QLineEdit(mail), "edSMTPPrt");
    // Only integers from 0 to 65535, the TCP port range, are accepted; an empty field still passes
    // as intermediate input while typing.
    edSMTPPrt->setValidator(new QIntValidator(0, 65535, edSMTPPrt));
    edSMTPPrt->setMaximumWidth(80);
    edSMTPUsr = named(new QLineEdit(mail), "edSMTPUsr");
    edSMTPPwd = named(new QLineEdit(mail), "edSMTPPwd");
    edSMTPPwd->setEchoMode(QLineEdit::Password);  // never shown, never copied out
    edFromEml = named(new QLineEdit(mail), "edFromEml");
    cbSMTPPlainAuth =
        named(new QCheckBox(QStringLiteral("Разрешить вход на сервер без шифрования (TLS)"), mail), "cbSMTPPlainAuth");
    // The grid holds two label-field pairs per row, in columns 0-1 and 2-3; the
    // plain-authentication checkbox on row 3 spans all four columns.
    mailForm->addWidget(labelFor(mail, QStringLiteral("SMTP сервер:"), edSMTPSrv), 0, 0);
    mailForm->addWidget(edSMTPSrv, 0, 1);
    mailForm->addWidget(labelFor(mail, QStringLiteral("Порт:"), edSMTPPrt), 0, 2);
    mailForm->addWidget(edSMTPPrt, 0, 3);
    mailForm->addWidget(labelFor(mail, QStringLiteral("Пользователь:"), edSMTPUsr), 1, 0);
    mailForm->addWidget(edSMTPUsr, 1, 1);
    mailForm->addWidget(labelFor(mail, QStringLiteral("Пароль:"), edSMTPPwd), 1, 2);
    mailForm->addWidget(edSMTPPwd, 1, 3);
    mailForm->addWidget(labelFor(mail, QStringLiteral("Адрес отпр.:"), edFromEml), 2, 0);
    mailForm->addWidget(edFromEml, 2, 1);
    mailForm->addWidget(cbSMTPPlainAuth, 3, 0, 1, 4);
    // Equal stretch on the two field columns splits extra width between them, while the label
    // columns keep their natural width.
    mailForm->setColumnStretch(1, 1);
    mailForm->setColumnStretch(3, 1);
    nbNtfMode->addWidget(mail);
    auto* messenger = new QWidget(nbNtfMode);
    auto* messengerLayout = new QVBoxLayout(messenger);
    lbNtfWADsc = named(new QLabel(QStringLiteral("Описание функции <Прямая связь> на сайте WhatsApp"), messenger), "lbNtfWADsc");
    // The text contains angle brackets; plain-text format shows them literally instead of letting
    // Qt read them as rich-text markup.
    lbNtfWADsc->setTextFormat(Qt::PlainText);
    lbNtfWADsc->setCursor(Qt::PointingHandCursor);
    // Underline, the link colour role and the pointing cursor make the label look like a link.
    QFont link = lbNtfWADsc->font();
    link.setUnderline(true);
    lbNtfWADsc->setFont(link);
    lbNtfWADsc->setForegroundRole(QPalette::Link);
    // The label's events pass first through this window's eventFilter, which is where a click on
    // it can be handled.
    lbNtfWADsc->installEventFilter(this);
    messengerLayout->addWidget(lbNtfWADsc);
    messengerLayout->addStretch(1);
    nbNtfMode->addWidget(messenger);
    layout->addWidget(nbNtfMode);

    auto* templates = named(new QGroupBox(QStringLiteral("Шаблоны уведомлений"), page), "gbNtfTmpl");
    auto* grid = new QGridLayout(templates);
    // The status picker is keyed by StsID and shows StsNm. The bound fields beside it are tied to
    // NtfEnbl, NtfToEmlTmpl, NtfSbjTmpl and NtfTmpl.
    lcbSts = lookupEdit(templates, "lcbSts", "StsNm", "StsID");
    cbEnStsNtf = named(new TDBCheckBox(QStringLiteral("Уведомлять об этом статусе"), templates), "cbEnStsNtf");
    cbEnStsNtf->DataLink()->SetDataField(QStringLiteral("NtfEnbl"));
    edToEmlTmpl = named(new TDBEdit(templates), "edToEmlTmpl");
    edToEmlTmpl->DataLink()->SetDataField(QStringLiteral("NtfToEmlTmpl"));
    edSbjTmpl = named(new TDBEdit(templates), "edSbjTmpl");
    edSbjTmpl->DataLink()->SetDataField(QStringLiteral("NtfSbjTmpl"));
    dbmMsgTmpl = named(new TDBMemo(templates), "dbmMsgTmpl");
    dbmMsgTmpl->DataLink()->SetDataField(QStringLiteral("NtfTmpl"));
    dbmMsgTmpl->setMinimumHeight(90);
    grid->addWidget(labelFor(templates, QStringLiteral("Статус:"), lcbSts), 0, 0);
    grid->addWidget(lcbSts, 0, 1);
    grid->addWidget(cbEnStsNtf, 0, 2);
    grid->addWidget(labelFor(templates, QStringLiteral("Кому:"), edToEmlTmpl), 1, 0);
    grid->addWidget(edToEmlTmpl, 1, 1, 1, 2);
    grid->addWidget(labelFor(templates, QStringLiteral("Тема:"), edSbjTmpl), 2, 0);
    grid->addWidget(edSbjTmpl, 2, 1, 1, 2);
    // Top alignment keeps the label level with the memo's first line rather than its vertical
    // middle.
    grid->addWidget(labelFor(templates, QStringLiteral("Текст:"), dbmMsgTmpl), 3, 0, Qt::AlignTop);
    grid->addWidget(dbmMsgTmpl, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    // Stretch 1 lets the templates group, and with it the memo, take the page's spare height.
    layout->addWidget(templates, 1);
    return page;
}

QWidget* TfrmCfg::buildComboBoxPage()
{
    auto* page = named(new QWidget, "pgComboBoxes");
    auto* layout = pageLayout(page);
    // Search offers two choices and the filter three, in the order of their resource strings.
    rgCBoxSrch =
        radioGroup(page, "rgCBoxSrch", QStringLiteral("Поиск в полях со списком"), texts({&frm_cfg::rs020, &frm_cfg::rs021}));
    rgCBoxFltr = radioGroup(page, "rgCBoxFltr", QStringLiteral("Фильтр списка"),
                            texts({&frm_cfg::rs022, &frm_cfg::rs023, &frm_cfg::rs024}));
    layout->addWidget(rgCBoxSrch);
    layout->addWidget(rgCBoxFltr);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmCfg::buildOtherPage()
{
    auto* page = named(new QWidget, "pgOther");
    auto* layout = pageLayout(page);
    auto* columns = new QHBoxLayout;

    auto* left = new QVBoxLayout;
    // The barcode names are literal Latin strings rather than resource strings, so they read the
    // same in every language.
    rgBarCode =
        radioGroup(page, "rgBarCode", QStringLiteral("Формат штрих-кода"), {QStringLiteral("Code39"), QStringLiteral("EAN13")});
    left->addWidget(rgBarCode);
    auto* form = new QFormLayout;
    edACurNm = named(new QLineEdit(page), "edACurNm");
    // The extra currency's symbol is capped at 20 characters.
    edACurNm->setMaxLength(20);
    lcbDfltUnt = lookupEdit(page, "lcbDfltUnt", "Nm", "UntID");
    lcbDfltBrnd = lookupEdit(page, "lcbDfltBrnd", "BrndNm", "BrndID");
    edChkDt = spinBox(page, "edChkDt", 0, 365);
    edDfltWrnt = spinBox(page, "edDfltWrnt", 0, 365);
    lcbDfltWrntUnt = lookupEdit(page, "lcbDfltWrntUnt", "WrntUntNm", "WrntUntID");
    // The warranty length and its unit share one form row; the label's mnemonic goes to the
    // number.
    auto* warranty = new QHBoxLayout;
    warranty->addWidget(edDfltWrnt);
    warranty->addWidget(lcbDfltWrntUnt, 1);
    form->addRow(labelFor(page, QStringLiteral("Обозначение доп. валюты:"), edACurNm), edACurNm);
    form->addRow(labelFor(page, QStringLiteral("Ед. изм. по умолчанию:"), lcbDfltUnt), lcbDfltUnt);
    form->addRow(labelFor(page, QStringLiteral("Изготовитель по умолчанию:"), lcbDfltBrnd), lcbDfltBrnd);
    form->addRow(labelFor(page, QStringLiteral("Контрольный срок ремонта (дней):"), edChkDt), edChkDt);
    form->addRow(labelFor(page, QStringLiteral("Гарантия по умолчанию:"), edDfltWrnt), warranty);
    left->addLayout(form);
    rgDfltPrfm = radioGroup(page, "rgDfltPrfm", QStringLiteral("Исполнитель работы по умолчанию"),
                            texts({&frm_cfg::rs032, &frm_cfg::rs033}));
    left->addWidget(rgDfltPrfm);
    left->addStretch(1);
    columns->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    // The lambda copies page and right, which are pointers, and takes the member by reference so
    // the assignment reaches the field itself. Each call adds one checkbox below the previous one.
    auto box = [page, right](QCheckBox*& target, const char* name, const char* text) {
        // The const char* caption is decoded as UTF-8, which the Cyrillic text needs.
        target = named(new QCheckBox(QString::fromUtf8(text), page), name);
        right->addWidget(target);
    };
    box(cbTMCArtDupWarn, "cbTMCArtDupWarn", "Предупреждать о повторе артикула в справочнике материалов");
    box(cbOnlyPwdAuth, "cbOnlyPwdAuth", "Вход в программу только по паролю");
    box(cbEnableModelHint, "cbEnableModelHint", "Подсказывать модели устройств при вводе");
    box(cbQuerySumWhenLinkWrkTMC, "cbQuerySumWhenLinkWrkTMC", "Запрашивать полную стоимость услуги при привязке материалов");
    box(cbNotUseTMCSelForm, "cbNotUseTMCSelForm", "Списывать материалы без окна подбора");
    lcbDfltSth = lookupEdit(page, "lcbDfltSth", "SthNm", "SthID");
    // Unlike the other labels built by labelFor, this one is named and kept in lbDfltSth. The
    // row's 20-pixel left margin indents it under the checkboxes above.
    lbDfltSth = named(labelFor(page, QStringLiteral("Склад списания по умолчанию:"), lcbDfltSth), "lbDfltSth");
    auto* sth = new QHBoxLayout;
    sth->setContentsMargins(20, 0, 0, 0);
    sth->addWidget(lbDfltSth);
    sth->addWidget(lcbDfltSth, 1);
    right->addLayout(sth);
    auto* period = new QHBoxLayout;
    cbLstFltr_Prd_Enable =
        named(new QCheckBox(QStringLiteral("При запуске показывать ремонты за последние"), page), "cbLstFltr_Prd_Enable");
    // 1 to 100, counted in the unit given by the label that follows.
    seLstFltr_Prd = spinBox(page, "seLstFltr_Prd", 1, 100);
    period->addWidget(cbLstFltr_Prd_Enable);
    period->addWidget(seLstFltr_Prd);
    // The trailing word is a label whose buddy is the spin box.
    period->addWidget(labelFor(page, QStringLiteral("года"), seLstFltr_Prd));
    period->addStretch(1);
    right->addLayout(period);
    right->addStretch(1);
    columns->addLayout(right, 1);
    layout->addLayout(columns);

    auto* purposes = named(new QGroupBox(QStringLiteral("Назначение платежа по умолчанию"), page), "gbDfltDestPay");
    auto* purposesLayout = new QVBoxLayout(purposes);
    dbgDfltDestPay = named(new TwudloRxDBGrid(purposes), "dbgDfltDestPay");
    // Editing is on, but insert and delete are disabled, so only the existing rows can be changed.
    dbgDfltDestPay->SetOptions(TDBGridOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
                                              dgTabs | dgCancelOnExit | dgDisableInsert | dgDisableDelete));
    dbgDfltDestPay->setMinimumHeight(120);
    purposesLayout->addWidget(dbgDfltDestPay);
    // Stretch 1 hands the page's spare height to the payment-purpose grid.
    layout->addWidget(purposes, 1);
    return page;
}

QWidget* TfrmCfg::buildLanguagePage()
{
    auto* page = named(new QWidget, "pgLanguage");
    auto* layout = pageLayout(page);
    rbLngEN = named(new QRadioButton(QStringLiteral("English"), page), "rbLngEN");
    rbLngRU = named(new QRadioButton(QStringLiteral("Русский"), page), "rbLngRU");
    // The file is checked once, when the page is built. If LangFilePath does not exist at that
    // moment, " (now is not found)" is appended to the caption, and this page does not update it
    // later.
    QString fromFile = QStringLiteral("Use file vlbrk.lng");
    if (!QFileInfo::exists(LangFilePath))
        fromFile += QStringLiteral(" (now is not found)");
    rbLngFromFile = named(new QRadioButton(fromFile, page), "rbLngFromFile");
    // Each language is named in its own words, whatever the window's language.
    rbLngEN->setProperty(DataTextProperty, true);
    // rbLngFromFile is not marked and stays an ordinary window text.
    rbLngRU->setProperty(DataTextProperty, true);
    for (QRadioButton* button : {rbLngEN, rbLngRU, rbLngFromFile})
        layout->addWidget(button);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmCfg::buildColourPage()
{
    auto* page = named(new QWidget, "pgColours");
    auto* layout = pageLayout(page);
    cbEnLstClr = named(new QCheckBox(QStringLiteral("Включить цветовую маркировку списка"), page), "cbEnLstClr");
    layout->addWidget(cbEnLstClr);
    auto* bar = new QHBoxLayout;
    tbLstClrAdd = toolButton(page, "tbLstClrAdd", "list-add", QStringLiteral("Добавить условие"));
    tbLstClrDel = toolButton(page, "tbLstClrDel", "list-remove", QStringLiteral("Удалить условие"));
    bar->addWidget(tbLstClrAdd);
    bar->addWidget(tbLstClrDel);
    bar->addStretch(1);
    layout->addLayout(bar);
    dbgLstClr = named(new TwudloDBGrid(page), "dbgLstClr");
    // Editing and confirmed deletion are on, and no insert-disabling flag is set, so rows can be
    // added as well.
    dbgLstClr->SetOptions(TDBGridOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                                         dgConfirmDelete | dgCancelOnExit));
    // The columns are bound to Ord, Cnd and Clr, and the colour column gets an ellipsis button for
    // its editor.
    dbgLstClr->Columns().Add(QStringLiteral("Ord"), QStringLiteral("№"), 40);
    dbgLstClr->Columns().Add(QStringLiteral("Cnd"), QStringLiteral("Условие"), 420);
    dbgLstClr->Columns().Add(QStringLiteral("Clr"), QStringLiteral("Цвет"), 80).SetButtonStyle(cbsEllipsis);
    // The minimum width of 560 covers the three column widths, 40 + 420 + 80 = 540, with 20 pixels
    // to spare for the indicator and frame.
    dbgLstClr->setMinimumSize(560, 300);
    layout->addWidget(dbgLstClr, 1);
    return page;
}

QWidget* TfrmCfg::buildMergePage()
{
    auto* page = named(new QWidget, "pgMerge");
    auto* layout = pageLayout(page);
    auto* form = new QFormLayout;
    // The list's indices follow this order: 0 for rs017, 1 for rs018, 2 for rs025 and 3 for rs026.
    cbMergeSpr = dropDownList(page, "cbMergeSpr", texts({&frm_cfg::rs017, &frm_cfg::rs018, &frm_cfg::rs025, &frm_cfg::rs026}));
    form->addRow(labelFor(page, QStringLiteral("Справочник:"), cbMergeSpr), cbMergeSpr);
    auto* kept = new QHBoxLayout;
    edMergeRec = named(new QLineEdit(page), "edMergeRec");
    edMergeRec->setReadOnly(true);  // chosen from the book only
    // The button's only text is "...", so its tooltip is reused as its accessible name.
    btMergeRec = named(new QToolButton(page), "btMergeRec");
    btMergeRec->setText(QStringLiteral("..."));
    btMergeRec->setToolTip(QStringLiteral("Выбрать запись из справочника"));
    btMergeRec->setAccessibleName(btMergeRec->toolTip());
    kept->addWidget(edMergeRec, 1);
    kept->addWidget(btMergeRec);
    // The mnemonic goes to the read-only field, which can still take focus even though it can't be
    // edited.
    form->addRow(labelFor(page, QStringLiteral("Выполнить слияние записи:"), edMergeRec), kept);
    layout->addLayout(form);

    // Created before the grid it describes; its buddy is set once that grid exists.
    auto* listLabel =
        new QLabel(QStringLiteral("с указанными ниже записями (после слияния записи из списка будут удалены):"), page);
    layout->addWidget(listLabel);
    auto* list = new QHBoxLayout;
    dbgMergeDelRec = named(new TwudloDBGrid(page), "dbgMergeDelRec");
    // A read-only list with no dgEditing. Whole rows are selected, the selection stays drawn when
    // focus leaves, and insertion is disabled.
    dbgMergeDelRec->SetOptions(TDBGridOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgRowSelect |
                                              dgAlwaysShowSelection | dgDisableInsert));
    dbgMergeDelRec->Columns().Add(QStringLiteral("nm"), QStringLiteral("Запись"), 500);
    // A minimum width of 520 fits the single 500-pixel column plus indicator and frame.
    dbgMergeDelRec->setMinimumSize(520, 260);
    listLabel->setBuddy(dbgMergeDelRec);
    list->addWidget(dbgMergeDelRec, 1);
    auto* listButtons = new QVBoxLayout;
    btMergeDelRecAdd = toolButton(page, "btMergeDelRecAdd", "list-add", QStringLiteral("Добавить запись из справочника"));
    btMergeDelRecDel = toolButton(page, "btMergeDelRecDel", "list-remove", QStringLiteral("Убрать запись из списка"));
    listButtons->addWidget(btMergeDelRecAdd);
    listButtons->addWidget(btMergeDelRecDel);
    listButtons->addStretch(1);
    list->addLayout(listButtons);
    layout->addLayout(list, 1);
    auto* run = new QHBoxLayout;
    // The run button sits alone at the right, under the list.
    btMergeDelRec = named(new QPushButton(QStringLiteral("Выполнить слияние"), page), "btMergeDelRec");
    run->addStretch(1);
    run->addWidget(btMergeDelRec);
    layout->addLayout(run);
    return page;
}

QWidget* TfrmCfg::buildFiscalPage()
{
    auto* page = named(new QWidget, "pgFiscal");
    auto* layout = pageLayout(page);
    cbUseFR = named(new QCheckBox(QStringLiteral("Использовать фискальный регистратор"), page), "cbUseFR");
    layout->addWidget(cbUseFR);
    auto* columns = new QHBoxLayout;
    auto* form = new QFormLayout;
    lcbFRMdl = dropDownList(page, "lcbFRMdl",
                            windowTexts({QStringLiteral("Атол 30Ф"), QStringLiteral("Атол 15Ф"), QStringLiteral("Атол 1Ф"),
                                         QStringLiteral("Атол 25Ф"), QStringLiteral("Атол 27Ф")}));
    // COM port numbers run from 1 to 256.
    seFRPort = spinBox(page, "seFRPort", 1, 256);
    QStringList speeds;
    // Eleven serial speeds from 1200 to 921600 baud, kept as text items.
    for (const char* speed : {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400", "460800", "921600"})
        speeds << QLatin1String(speed);
    lcbFRPSpd = dropDownList(page, "lcbFRPSpd", speeds);
    edCashier = named(new QLineEdit(page), "edCashier");
    lcbTaxSys = dropDownList(page, "lcbTaxSys",
                             windowTexts({QStringLiteral("ОСН"), QStringLiteral("УСН доход"), QStringLiteral("УСН доход-расход"),
                                          QStringLiteral("ЕНВД"), QStringLiteral("ЕСН"), QStringLiteral("ПСН")}));
    lcbTaxTp = dropDownList(page, "lcbTaxTp",
                            windowTexts({QStringLiteral("НДС 0%"), QStringLiteral("НДС 10%"), QStringLiteral("НДС 18%"),
                                         QStringLiteral("без НДС"), QStringLiteral("НДС 10/110"), QStringLiteral("НДС 18/118 "),
                                         QStringLiteral("НДС 20%"), QStringLiteral("НДС 20/120")}));
    lcbFRPSpd->setProperty(DataTextProperty, true);  // numbers, not window texts
    form->addRow(labelFor(page, QStringLiteral("Модель:"), lcbFRMdl), lcbFRMdl);
    form->addRow(labelFor(page, QStringLiteral("Номер COM-порта:"), seFRPort), seFRPort);
    form->addRow(labelFor(page, QStringLiteral("Скорость порта:"), lcbFRPSpd), lcbFRPSpd);
    form->addRow(labelFor(page, QStringLiteral("ФИО кассира:"), edCashier), edCashier);
    form->addRow(labelFor(page, QStringLiteral("Система налогообложения:"), lcbTaxSys), lcbTaxSys);
    form->addRow(labelFor(page, QStringLiteral("Налог:"), lcbTaxTp), lcbTaxTp);
    auto* check = new QHBoxLayout;
    btFRChkCon = named(new QPushButton(QStringLiteral("Проверить соединение с ФР"), page), "btFRChkCon");
    lbFRChkCon = named(new QLabel(page), "lbFRChkCon");
    lbFRChkCon->setWordWrap(true);
    lbFRChkCon->setProperty(DataTextProperty, true);  // the driver's own text
    check->addWidget(btFRChkCon);
    check->addWidget(lbFRChkCon, 1);
    // A row with no label spans the form's full width.
    form->addRow(check);
    columns->addLayout(form, 1);
    auto* kinds = new QVBoxLayout;
    rgFRRprItemType = radioGroup(page, "rgFRRprItemType", QStringLiteral("Позиции чека по ремонту"),
                                 texts({&frm_cfg::rs029, &frm_cfg::rs030, &frm_cfg::rs031}));
    rgFRCshSthItemType =
        radioGroup(page, "rgFRCshSthItemType", QStringLiteral("Позиции чека по документу склада"), texts({&frm_cfg::rs012}));
    // With a single item there is nothing to choose, so index 0 is set and that item shows as
    // selected.
    rgFRCshSthItemType->SetItemIndex(0);
    kinds->addWidget(rgFRRprItemType);
    kinds->addWidget(rgFRCshSthItemType);
    kinds->addStretch(1);
    columns->addLayout(kinds);
    layout->addLayout(columns);
    dbgFRUnt = named(new TwudloDBGrid(page), "dbgFRUnt");
    dbgFRUnt->SetOptions(TDBGridOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                                        dgCancelOnExit | dgDisableInsert | dgDisableDelete));
    // The unit-name column is read-only; only luFRUntNm is edited, and rows can be neither
    // inserted nor deleted.
    dbgFRUnt->Columns().Add(QStringLiteral("Nm"), QStringLiteral("Ед.изм. в Velbrosket"), 200).SetReadOnly(true);
    dbgFRUnt->Columns().Add(QStringLiteral("luFRUntNm"), QStringLiteral("Ед.изм. в чеке ФР"), 200);
    dbgFRUnt->setMinimumHeight(140);
    layout->addWidget(dbgFRUnt, 1);
    return page;
}

QWidget* TfrmCfg::buildShopPage()
{
    auto* page = named(new QWidget, "pgShop");
    auto* layout = pageLayout(page);
    // The grid uses columns 0 to 2; the stretch on the empty column 3 takes the spare width, so
    // the fields keep their set sizes.
    auto* form = new QGridLayout;
    edDfltTrdWrnt = spinBox(page, "edDfltTrdWrnt", 0, 365);
    lcbDfltTrdWrntUnt = lookupEdit(page, "lcbDfltTrdWrntUnt", "WrntUntNm", "WrntUntID");
    // The checkbox stands in the label column for the store lookup beside it, which spans columns
    // 1 and 2.
    cbDfltTrdSth = named(new QCheckBox(QStringLiteral("Склад по умолчанию:"), page), "cbDfltTrdSth");
    lcbDfltTrdSth = lookupEdit(page, "lcbDfltTrdSth", "SthNm", "SthID");
    lcbDfltTrdWrntUnt->setMinimumWidth(160);
    lcbDfltTrdSth->setMinimumWidth(250);
    form->addWidget(labelFor(page, QStringLiteral("Гарантия по умолчанию:"), edDfltTrdWrnt), 0, 0);
    form->addWidget(edDfltTrdWrnt, 0, 1);
    form->addWidget(lcbDfltTrdWrntUnt, 0, 2);
    form->addWidget(cbDfltTrdSth, 1, 0);
    form->addWidget(lcbDfltTrdSth, 1, 1, 1, 2);
    form->setColumnStretch(3, 1);
    layout->addLayout(form);

    auto* revaluation = named(new QGroupBox(QStringLiteral("Переоценка"), page), "gbReValue");
    auto* row = new QHBoxLayout(revaluation);
    edReValue = named(new QDoubleSpinBox(revaluation), "edReValue");
    // Two decimals, from -99.99 up to 1000, so the percent stays just above -100; the field starts
    // at 15.
    edReValue->setRange(-99.99, 1000);
    edReValue->setDecimals(2);
    edReValue->setValue(15);
    btReValue = named(new QPushButton(QStringLiteral("Выполнить переоценку..."), revaluation), "btReValue");
    // The caption, the number and the "%" label read as one phrase before the button.
    row->addWidget(labelFor(revaluation, QStringLiteral("Переоценка на"), edReValue));
    row->addWidget(edReValue);
    row->addWidget(new QLabel(QStringLiteral("%"), revaluation));
    row->addWidget(btReValue);
    row->addStretch(1);
    layout->addWidget(revaluation);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmCfg::buildMaintenancePage()
{
    auto* page = named(new QWidget, "pgMaintenance");
    auto* layout = pageLayout(page);
    auto* optimise = named(new QGroupBox(QStringLiteral("Оптимизация БД"), page), "gbOptimize");
    auto* optimiseLayout = new QVBoxLayout(optimise);
    btOptimize = named(new QPushButton(QStringLiteral("Выполнить оптимизацию БД"), optimise), "btOptimize");
    cbDelEmptySthDoc = named(new QCheckBox(QStringLiteral("Удалить пустые документы склада"), optimise), "cbDelEmptySthDoc");
    cbDelNotUsedClnt = named(new QCheckBox(QStringLiteral("Удалить не используемые записи из справочника <Клиенты>"), optimise),
                             "cbDelNotUsedClnt");
    // The optimise button keeps its natural width at the left; the two checkboxes follow beneath
    // it.
    optimiseLayout->addWidget(btOptimize, 0, Qt::AlignLeft);
    optimiseLayout->addWidget(cbDelEmptySthDoc);
    optimiseLayout->addWidget(cbDelNotUsedClnt);
    layout->addWidget(optimise);

    auto* clean = named(new QGroupBox(QStringLiteral("Очистка БД"), page), "gbDBClean");
    auto* cleanLayout = new QHBoxLayout(clean);
    deDBClrean_FDt = named(new TwudloDateEdit(clean), "deDBClrean_FDt");
    deDBClrean_LDt = named(new TwudloDateEdit(clean), "deDBClrean_LDt");
    // The date fields have no labels of their own, only " - " between them, so they carry
    // accessible names for the start and end of the period.
    deDBClrean_FDt->setAccessibleName(QStringLiteral("Начало периода"));
    deDBClrean_LDt->setAccessibleName(QStringLiteral("Конец периода"));
    btDBClean = named(new QPushButton(QStringLiteral("Удалить ремонты за период "), clean), "btDBClean");
    // The button comes first in the row, and its caption leads into the two dates after it.
    cleanLayout->addWidget(btDBClean);
    cleanLayout->addWidget(deDBClrean_FDt);
    cleanLayout->addWidget(new QLabel(QStringLiteral(" - "), clean));
    cleanLayout->addWidget(deDBClrean_LDt);
    cleanLayout->addStretch(1);
    layout->addWidget(clean);

    gbDBErr = named(new QGroupBox(QStringLiteral("Ошибки"), page), "gbDBErr");
    auto* errors = new QVBoxLayout(gbDBErr);
    mDBErr = named(new QPlainTextEdit(gbDBErr), "mDBErr");
    mDBErr->setReadOnly(true);
    // The log takes the group's title as its accessible name and is marked as data text, not
    // window text.
    mDBErr->setAccessibleName(gbDBErr->title());
    mDBErr->setProperty(DataTextProperty, true);
    errors->addWidget(mDBErr);
    // The errors group starts hidden; while hidden it takes no space, so the rows above stay at
    // the top.
    gbDBErr->setVisible(false);
    layout->addWidget(gbDBErr, 1);
    // While the group is hidden, this spacer takes the leftover height; once the group is shown,
    // its stretch of 1 claims it instead.
    layout->addStretch(0);
    return page;
}
