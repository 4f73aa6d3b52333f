/*
 * Fills an open database with a synthetic repair workshop: reference books, users with hashed
 * passwords, clients, goods, then repairs with their status history, works, materials and
 * payments, plus monthly goods receipts, orders and notifications. GenerateWorkshop runs one
 * Writer whose run() opens a transaction, calls the write steps in a fixed order and commits;
 * writeRepairs commits and reopens it every RepairsPerCommit repairs. The steps share the Writer's
 * state: models and works from writeBooks, user keys from writeUsers, goods keys, prices and stock
 * from writeGoods, stock that writeReceipts adds to and writeRepairs takes from, and the issued
 * repairs that notifications point at. All random choices come from the seeded generator, while
 * the dates are counted back from the current day.
 */
#include "workshopgenerator.h"

#include "core/passwordhash.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace {

const QStringList Surnames{
    QStringLiteral("Иванов"),  QStringLiteral("Петров"),  QStringLiteral("Сидоров"), QStringLiteral("Кузнецов"),
    QStringLiteral("Смирнов"), QStringLiteral("Соколов"), QStringLiteral("Попов"),   QStringLiteral("Лебедев"),
    QStringLiteral("Козлов"),  QStringLiteral("Новиков"), QStringLiteral("Морозов"), QStringLiteral("Волков"),
    QStringLiteral("Зайцев"),  QStringLiteral("Павлов"),  QStringLiteral("Семёнов"), QStringLiteral("Голубев"),
    QStringLiteral("Miller"),  QStringLiteral("O'Brien"), QStringLiteral("Фёдоров"), QStringLiteral("Орлов")};
const QStringList FirstNames{QStringLiteral("Андрей"),  QStringLiteral("Мария"),   QStringLiteral("Сергей"),
                             QStringLiteral("Ольга"),   QStringLiteral("Дмитрий"), QStringLiteral("Елена"),
                             QStringLiteral("Алексей"), QStringLiteral("Наталья"), QStringLiteral("Игорь"),
                             QStringLiteral("Анна"),    QStringLiteral("Павел"),   QStringLiteral("Татьяна")};
const QStringList Streets{QStringLiteral("ул. Ленина"),     QStringLiteral("пр. Мира"),      QStringLiteral("ул. Гагарина"),
                          QStringLiteral("ул. Садовая"),    QStringLiteral("ул. Советская"), QStringLiteral("ул. Заводская"),
                          QStringLiteral("ул. Молодёжная"), QStringLiteral("пер. Почтовый"), QStringLiteral("ш. Московское")};

// Device types, and per maker its model families with the types they belong to.
const QStringList Types{QStringLiteral("Телефон"),          QStringLiteral("Ноутбук"),     QStringLiteral("Планшет"),
                        QStringLiteral("Монитор"),          QStringLiteral("Телевизор"),   QStringLiteral("Принтер"),
                        QStringLiteral("Системный блок"),   QStringLiteral("Фотоаппарат"), QStringLiteral("Часы"),
                        QStringLiteral("Игровая приставка")};
struct Family {
    const char* maker;
    const char* name;
    // Zero-based; writeBooks stores type + 1 as the model's type key, which assumes the DvcTp keys
    // follow the order of Types from 1.
    int type;  // index into Types
    // How many model names writeBooks makes for this family, numbered v = 1..variants.
    int variants;
};
const Family Families[] = {
    {"Samsung", "Galaxy A", 0, 90},
    {"Samsung", "Galaxy S", 0, 30},
    {"Samsung", "Galaxy Tab S", 2, 12},
    {"Samsung", "UE", 4, 80},
    {"Apple", "iPhone ", 0, 16},
    {"Apple", "iPad Air ", 2, 6},
    {"Apple", "MacBook Pro A", 1, 40},
    {"Xiaomi", "Redmi Note ", 0, 14},
    {"Xiaomi", "Redmi ", 0, 14},
    {"Xiaomi", "Mi Pad ", 2, 6},
    {"Lenovo", "ThinkPad T", 1, 60},
    {"Lenovo", "IdeaPad ", 1, 80},
    {"Lenovo", "Tab M", 2, 10},
    {"HP", "Pavilion 15-", 1, 90},
    {"HP", "LaserJet P", 5, 60},
    {"Acer", "Aspire ", 1, 70},
    {"Acer", "Nitro ", 1, 20},
    {"Asus", "VivoBook X", 1, 120},
    {"Asus", "ZenFone ", 0, 12},
    {"Asus", "VG", 3, 40},
    {"LG", "", 4, 60},
    {"LG", "Flatron ", 3, 50},
    {"Huawei", "P", 0, 60},
    {"Huawei", "MatePad ", 2, 10},
    {"Honor", "", 0, 50},
    {"Canon", "EOS ", 7, 40},
    {"Canon", "PIXMA MG", 5, 50},
    {"Sony", "PlayStation ", 9, 5},
    {"Sony", "KD-", 4, 60},
    {"Dell", "Inspiron ", 1, 90},
    {"Dell", "OptiPlex ", 6, 40},
    {"Nikon", "D", 7, 30},
    {"Amazfit", "GTR ", 8, 6},
    {"Philips", "", 3, 40},
    {"Epson", "L", 5, 40},
    {"Microsoft", "Xbox ", 9, 4},
};

// Phrases the workshop's texts are made of: complect, damages, fault, found fault, notes.
const QStringList CmplParts{QStringLiteral("зарядное устройство"), QStringLiteral("кабель USB"), QStringLiteral("чехол"),
                            QStringLiteral("без аккумулятора"),    QStringLiteral("сумка"),      QStringLiteral("сим-карта"),
                            QStringLiteral("карта памяти 32 ГБ"),  QStringLiteral("коробка"),    QStringLiteral("пульт ДУ"),
                            QStringLiteral("блок питания"),        QStringLiteral("стилус"),     QStringLiteral("без крышки")};
const QStringList DmgParts{
    QStringLiteral("потёртости корпуса"),    QStringLiteral("царапины на экране"), QStringLiteral("скол в углу"),
    QStringLiteral("трещина задней крышки"), QStringLiteral("следы вскрытия"),     QStringLiteral("следы влаги"),
    QStringLiteral("погнут корпус"),         QStringLiteral("нет винтов"),         QStringLiteral("без видимых повреждений")};
const QStringList FaultParts{QStringLiteral("не включается"),
                             QStringLiteral("не заряжается"),
                             QStringLiteral("разбит экран"),
                             QStringLiteral("нет изображения"),
                             QStringLiteral("греется и выключается"),
                             QStringLiteral("не работает звук"),
                             QStringLiteral("не видит сим-карту"),
                             QStringLiteral("залит жидкостью"),
                             QStringLiteral("полосы на экране"),
                             QStringLiteral("шумит вентилятор"),
                             QStringLiteral("не печатает"),
                             QStringLiteral("медленно работает"),
                             QStringLiteral("самопроизвольно перезагружается"),
                             QStringLiteral("не работает клавиатура")};
const QStringList FoundParts{QStringLiteral("замена разъёма питания"),
                             QStringLiteral("коррозия на плате"),
                             QStringLiteral("неисправен контроллер питания"),
                             QStringLiteral("замена дисплейного модуля"),
                             QStringLiteral("износ аккумулятора"),
                             QStringLiteral("обрыв шлейфа"),
                             QStringLiteral("чистка системы охлаждения"),
                             QStringLiteral("замена термопасты"),
                             QStringLiteral("программный сбой, перепрошивка"),
                             QStringLiteral("неисправен кодек")};
const QStringList NoteParts{QStringLiteral("клиент просит позвонить"),
                            QStringLiteral("срочно"),
                            QStringLiteral("согласовать стоимость свыше 3000"),
                            QStringLiteral("данные не сохранять"),
                            QStringLiteral("пароль 1234"),
                            QStringLiteral("повторный ремонт"),
                            QStringLiteral("забирает по доверенности"),
                            QStringLiteral("оплата безналичная")};
const QStringList WorkFolders{QStringLiteral("Диагностика"), QStringLiteral("Пайка"),    QStringLiteral("Замена модулей"),
                              QStringLiteral("Программные"), QStringLiteral("Чистка"),   QStringLiteral("Корпусные"),
                              QStringLiteral("Выездные"),    QStringLiteral("Настройка")};
const QStringList WorkVerbs{QStringLiteral("Замена"),   QStringLiteral("Ремонт"), QStringLiteral("Восстановление"),
                            QStringLiteral("Пайка"),    QStringLiteral("Чистка"), QStringLiteral("Прошивка"),
                            QStringLiteral("Настройка")};
const QStringList WorkObjects{QStringLiteral("разъёма питания"),
                              QStringLiteral("дисплея"),
                              QStringLiteral("аккумулятора"),
                              QStringLiteral("клавиатуры"),
                              QStringLiteral("материнской платы"),
                              QStringLiteral("динамика"),
                              QStringLiteral("камеры"),
                              QStringLiteral("шлейфа"),
                              QStringLiteral("кнопки питания"),
                              QStringLiteral("системы охлаждения"),
                              QStringLiteral("корпуса"),
                              QStringLiteral("блока питания")};
const QStringList GoodsKinds{QStringLiteral("Дисплей"),    QStringLiteral("Аккумулятор"),     QStringLiteral("Разъём"),
                             QStringLiteral("Шлейф"),      QStringLiteral("Клавиатура"),      QStringLiteral("Кулер"),
                             QStringLiteral("Микросхема"), QStringLiteral("Корпус"),          QStringLiteral("Динамик"),
                             QStringLiteral("Камера"),     QStringLiteral("Защитное стекло"), QStringLiteral("Термопаста")};

// The user key taken as the Admin's: writeUsers does not insert it but puts it first in
// m_userKeys. writeRepairs names user n by WorkshopUserName(master - AdminKey), so user n is
// expected to get key n + 1.
constexpr int AdminKey = 1;

struct Model {
    QString name;
    // One-based index of the maker among the makers in order of first appearance in Families, as
    // writeBooks inserts them.
    int brand;  // key
    int type;  // key
};

// Writes one workshop into m_db, which it only refers to, so the database must outlive it. run()
// is the only entry point and calls the private writers in the order their shared state needs.
class Writer {
public:
    Writer(db::Database& database, const WorkshopSize& size, quint32 seed) : m_db(database), m_size(size), m_random(seed) {}
    WorkshopInfo run();

private:
    // Uniform in [0, n). An n below 1 is taken as 1, so pick(0) returns 0 instead of failing;
    // writeRepairs then picks client 1 even with no clients.
    int pick(int n) { return int(m_random.bounded(quint32(std::max(1, n)))); }
    // True in percent cases out of 100: chance(0) never holds and chance(100) always does.
    bool chance(int percent) { return pick(100) < percent; }
    // A text of MIN to MAX characters made of the phrases, joined by ", ".
    QString text(const QStringList& parts, int min = 20, int max = 80);
    // A skewed pick: small indexes far more often, as the popular models and parts are.
    int skewed(int n) { return int(double(n) * std::pow(m_random.generateDouble(), 2.5)); }
    // Minutes count from m_start, 9:00 on the day years back; minute m_spanMinutes is 9:00 today.
    QDateTime at(qint64 minutes) const { return m_start.addSecs(minutes * 60); }

    void writeBooks();
    void writeUsers();
    void writeClients();
    void writeGoods();
    void writeReceipts(int month);
    void writeRepairs();
    void writeOrdersAndNotifications();
    // The repairs are written in parts of one transaction each: the engine's log then goes into
    // the file after every part instead of growing with the whole workshop (gigabytes at a
    // million repairs), and the rows of one part are all that a commit has to account for.
    static constexpr int RepairsPerCommit = 20000;
    void commitPart();

    db::Database& m_db;
    WorkshopSize m_size;
    QRandomGenerator m_random;
    WorkshopInfo m_info;
    QDateTime m_start;
    // Minutes from m_start to 9:00 today; intake times are kept below it so that no status lies in
    // the future.
    qint64 m_spanMinutes = 0;
    std::vector<Model> m_models;
    std::vector<std::pair<int, int>> m_works;  // key, price
    std::vector<int> m_userKeys;
    std::vector<int> m_goodsPrice;  // by goods index (key - 1)
    // Quantities on hand, filled by writeReceipts and drawn down one unit per material row in
    // writeRepairs, so a repair only uses parts its warehouse holds.
    std::vector<std::vector<float>> m_stock;  // by warehouse index, goods index
    std::vector<int> m_issuedRepairs;  // keys of repairs issued, for orders and notifications
    // -1 so that month 0 is the first writeReceipts accepts.
    int m_receiptMonth = -1;
    int m_goodsBase = 0;  // the key of the first goods item
    // Optional so that commitPart can end one transaction and begin the next on the same database.
    std::optional<db::Transaction> m_transaction;
};

// Starts with one random phrase and appends ", " plus another while the text is shorter than min.
// Phrases may repeat, and the cut at max can end mid-word. With the defaults, a first phrase of 5
// characters gets at least one more, and a result of 83 characters is cut to 80.
QString Writer::text(const QStringList& parts, int min, int max)
{
    QString out = parts.at(pick(int(parts.size())));
    while (out.size() < min)
        out += QStringLiteral(", ") + parts.at(pick(int(parts.size())));
    if (out.size() > max)
        out.truncate(max);
    return out;
}

// Inserts device types in Types order and each maker once, then builds the model list in memory.
// It also inserts 8 work folders of 40 priced works each, four payment purposes and the warehouses
// after the first.
void Writer::writeBooks()
{
    db::Statement type(m_db, QStringLiteral("INSERT INTO DvcTp (DvcTpNm) VALUES (:pNm)"));
    for (const QString& name : Types) {
        type.reset();
        type.bind(QStringLiteral("pNm"), name);
        type.execute();
    }
    QStringList makers;
    db::Statement brand(m_db, QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES (:pNm)"));
    for (const Family& family : Families) {
        const QString maker = QString::fromLatin1(family.maker);
        if (!makers.contains(maker)) {
            makers << maker;
            brand.reset();
            brand.bind(QStringLiteral("pNm"), maker);
            brand.execute();
        }
        for (int v = 1; v <= family.variants; ++v) {
            // Numbers the variants: v * 10 + v % 7 for families of more than 20 variants,
            // otherwise v + v % 7. For example, variant 3 of a 90-variant family is 33 and variant
            // 7 of a 16-variant family is 7. An empty family name leaves the bare number.
            const QString name = QString::fromLatin1(family.name) + QString::number(v * (family.variants > 20 ? 10 : 1) + v % 7);
            m_models.push_back({name, int(makers.indexOf(maker)) + 1, family.type + 1});
        }
    }
    // Popular models first: the skewed pick favours them.
    std::shuffle(m_models.begin(), m_models.end(), std::mt19937(m_random.generate()));

    db::Statement folder(m_db, QStringLiteral("INSERT INTO Wrk (UpID, IsFld, WrkNm) VALUES (0, 1, :pNm)"));
    db::Statement work(m_db, QStringLiteral("INSERT INTO Wrk (UpID, IsFld, WrkNm, WrkPrc) VALUES (:pUp, 0, :pNm, :pPrc)"));
    for (const QString& name : WorkFolders) {
        folder.reset();
        folder.bind(QStringLiteral("pNm"), name);
        folder.execute();
        // The folder's key becomes the UpID of the 40 works written under it.
        const qint64 up = m_db.lastInsertId();
        for (int i = 0; i < 40; ++i) {
            // Prices run from 300 to 4750 in steps of 50.
            const int price = 300 + 50 * pick(90);
            work.reset();
            work.bind(QStringLiteral("pUp"), up);
            work.bind(QStringLiteral("pNm"), WorkVerbs.at(pick(int(WorkVerbs.size()))) + QLatin1Char(' ') +
                                                 WorkObjects.at(pick(int(WorkObjects.size()))) +
                                                 QStringLiteral(" (%1)").arg(i + 1));
            work.bind(QStringLiteral("pPrc"), price);
            work.execute();
            // Key and price kept together, so a repair's work row carries the same price as the
            // reference book.
            m_works.push_back({int(m_db.lastInsertId()), price});
        }
    }
    db::Statement destPay(m_db, QStringLiteral("INSERT INTO DestPay (DestPayNm) VALUES (:pNm)"));
    // writeRepairs pays with purposes 2 and 1, which assumes these keys follow this insertion
    // order from 1.
    for (const char* name : {"Оплата ремонта", "Предоплата", "Продажа", "Закупка"}) {
        destPay.reset();
        destPay.bind(QStringLiteral("pNm"), QString::fromUtf8(name));
        destPay.execute();
    }
    db::Statement warehouse(m_db, QStringLiteral("INSERT INTO Sth (SthNm) VALUES (:pNm)"));
    // Starts at 2: warehouse 1 is not inserted here but is used as SthI/SthO key 1 by the receipts
    // and material documents.
    for (int w = 2; w <= m_size.warehouses; ++w) {
        warehouse.reset();
        warehouse.bind(QStringLiteral("pNm"), QStringLiteral("Склад %1").arg(w));
        warehouse.execute();
    }
}

void Writer::writeUsers()
{
    m_userKeys.push_back(AdminKey);
    // Each password hashed as the program stores it (salted, slow on purpose): in parallel.
    QList<int> numbers;
    for (int n = 1; n <= m_size.users; ++n)
        numbers << n;
    const QList<QString> hashes =
        QtConcurrent::blockingMapped(numbers, [](int n) { return HashPassword(WorkshopUserPassword(n)); });
    db::Statement user(m_db, QStringLiteral("INSERT INTO Usr (UsrNm, UsrPwd, Enabled, SubDiv, UsrPrm, FltrOn) "
                                            "VALUES (:pNm, :pPwd, 1, 1, 'FFFFB9C47F88', 0)"));
    // Inserted one by one after all hashing is done, so the database is used from this thread
    // only.
    for (int n = 1; n <= m_size.users; ++n) {
        user.reset();
        user.bind(QStringLiteral("pNm"), WorkshopUserName(n));
        user.bind(QStringLiteral("pPwd"), hashes.at(n - 1));
        user.execute();
        m_userKeys.push_back(int(m_db.lastInsertId()));
    }
}

void Writer::writeClients()
{
    db::Statement insert(m_db,
                         QStringLiteral("INSERT INTO Clnt (Nm, Adr, Tel, Eml, BLst) VALUES (:pNm, :pAdr, :pTel, :pEml, :pBLst)"));
    // Each client's name ends with its number i + 1, so no two names are equal.
    for (int i = 0; i < m_size.clients; ++i) {
        insert.reset();
        const QString surname = Surnames.at(pick(int(Surnames.size())));
        insert.bind(QStringLiteral("pNm"),
                    QStringLiteral("%1 %2 %3").arg(surname, FirstNames.at(pick(int(FirstNames.size())))).arg(i + 1));
        insert.bind(
            QStringLiteral("pAdr"),
            QStringLiteral("%1, д. %2, кв. %3").arg(Streets.at(pick(int(Streets.size())))).arg(1 + pick(120)).arg(1 + pick(300)));
        // By precedence the number is 1000000 + (i * 37 % 9000000), always seven digits; for i = 2
        // it is 1000074.
        insert.bind(QStringLiteral("pTel"), QStringLiteral("+7 9%1 %2").arg(10 + pick(90)).arg(1000000 + i * 37 % 9000000));
        // 70% of clients get an e-mail; the rest get NULL rather than an empty string.
        insert.bind(QStringLiteral("pEml"), chance(70) ? QVariant(QStringLiteral("client%1@example.ru").arg(i + 1)) : QVariant());
        insert.bind(QStringLiteral("pBLst"), chance(1) ? 1 : 0);
        insert.execute();
    }
}

// Inserts 12 goods folders, then m_size.goods items with explicit keys. Each item's name refers to
// a skewed model, and its price is kept in m_goodsPrice.
void Writer::writeGoods()
{
    db::Statement folder(m_db, QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop) VALUES (0, 1, :pNm, 0)"));
    std::vector<qint64> folders;
    for (const QString& kind : GoodsKinds) {
        folder.reset();
        folder.bind(QStringLiteral("pNm"), kind);
        folder.execute();
        folders.push_back(m_db.lastInsertId());
    }
    db::Statement goods(m_db, QStringLiteral("INSERT INTO TMC (TMCID, UpID, IsFld, TMCArt, TMCNm, Shop) "
                                             "VALUES (:pID, :pUp, 0, :pArt, :pNm, :pShop)"));
    // Goods keys follow the folders' and are the goods index + the first goods key.
    m_goodsBase = int(folders.back()) + 1;
    for (int i = 0; i < m_size.goods; ++i) {
        const int kind = pick(int(GoodsKinds.size()));
        const Model& model = m_models.at(skewed(int(m_models.size())));
        goods.reset();
        goods.bind(QStringLiteral("pID"), m_goodsBase + i);
        goods.bind(QStringLiteral("pUp"), folders.at(size_t(kind)));
        goods.bind(QStringLiteral("pArt"), QStringLiteral("A-%1").arg(100000 + i));
        goods.bind(QStringLiteral("pNm"), QStringLiteral("%1 для %2 (%3)").arg(GoodsKinds.at(kind), model.name).arg(i + 1));
        goods.bind(QStringLiteral("pShop"), chance(10) ? 1 : 0);
        goods.execute();
        // Sale prices run from 100 to 5090 in steps of 10; the purchase price is derived from it
        // later.
        m_goodsPrice.push_back(100 + 10 * pick(500));
    }
    // Sized here because both dimensions are known only now; every later stock access indexes
    // [warehouse][goods index].
    m_stock.assign(size_t(m_size.warehouses), std::vector<float>(size_t(m_size.goods), 0.0f));
}

// The month's receipts of every warehouse: the goods rows the movements leave beside the materials.
void Writer::writeReceipts(int month)
{
    // Each month is written at most once and only in increasing order. A month jumped over between
    // two calls is never written, and the call for the same month from every repair costs nothing.
    if (month <= m_receiptMonth)
        return;
    m_receiptMonth = month;
    const int months = m_size.years * 12;
    // The rows expected from repair materials: a third of the repairs at 1.5 rows each, in integer
    // steps. For 100,000 repairs: 33333 * 3 / 2 = 49999.
    const qint64 materialRows = qint64(m_size.repairs) / 3 * 3 / 2;
    // The remaining movements go to receipts, with at least one row per warehouse per month. With
    // 200,000 movements that is 150,001 rows; at 2 warehouses over 3 years (72 documents) each
    // document gets 150001 / 72 = 2083 rows.
    const qint64 receiptRows = std::max<qint64>(m_size.warehouses * months, m_size.movements - materialRows);
    const int rowsPerDoc = int(std::max<qint64>(1, receiptRows / (qint64(months) * m_size.warehouses)));
    db::Statement doc(m_db,
                      QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI, _Dt, _Usr) VALUES (:pDt, :pN, :pSth, :pDt, 'Admin')"));
    db::Statement row(m_db, QStringLiteral("INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, CurPrcIn, PrcOut, Dsc, Flgs, _Dt, _Usr) "
                                           "VALUES (:pDoc, :pTMC, :pQnt, :pIn, :pIn, :pOut, 0, 1, :pDt, 'Admin')"));
    // The month's receipts are dated at its proportional point in the span, with the same date for
    // every warehouse's document.
    const QDateTime date = at(qint64(month) * m_spanMinutes / months);
    for (int w = 0; w < m_size.warehouses; ++w) {
        doc.reset();
        doc.bind(QStringLiteral("pDt"), date);
        doc.bind(QStringLiteral("pN"), QStringLiteral("П-%1-%2").arg(month + 1).arg(w + 1));
        // Warehouse index w becomes key w + 1, counting the warehouse writeBooks did not insert as
        // key 1.
        doc.bind(QStringLiteral("pSth"), w + 1);
        doc.execute();
        const qint64 key = m_db.lastInsertId();
        for (int r = 0; r < rowsPerDoc; ++r) {
            // The repair warehouses (the first two) receive the popular parts.
            const int g = w < 2 ? skewed(m_size.goods) : pick(m_size.goods);
            const int quantity = 2 + pick(20);
            // Recorded before the insert, so the repairs after this month can draw on it.
            m_stock[size_t(w)][size_t(g)] += float(quantity);
            row.reset();
            row.bind(QStringLiteral("pDoc"), key);
            row.bind(QStringLiteral("pTMC"), m_goodsBase + g);
            row.bind(QStringLiteral("pQnt"), quantity);
            // The purchase price is 60% of the sale price in integer arithmetic: a price of 150
            // gives 90, and 155 gives 93.
            row.bind(QStringLiteral("pIn"), m_goodsPrice[size_t(g)] * 6 / 10);
            row.bind(QStringLiteral("pOut"), m_goodsPrice[size_t(g)]);
            row.bind(QStringLiteral("pDt"), date);
            row.execute();
            ++m_info.movementRows;
        }
    }
}

// The committed transaction is reset before emplace, so two transaction objects never exist on the
// database at once.
void Writer::commitPart()
{
    m_transaction->commit();
    m_transaction.reset();
    m_transaction.emplace(m_db);
}

// Writes the repairs in intake order with keys 1..repairs. Each repair gets its status history,
// and possibly works, materials from a repair warehouse and payments. Its month's receipts are
// written first, so stock is there to draw on.
void Writer::writeRepairs()
{
    db::Statement repair(
        m_db, QStringLiteral("INSERT INTO Dvc (DvcID, Dt, N, Clnt, DvcTp, Brnd, DvcNm, SN, Cmpl, DmgNm, FDmgNm, Nts, PNts, LSts, "
                             "Mstr, SubDiv, Wrnt, WrntUnt, WrntBgn, WrntEnd, WrntRpr, _Dt, _Usr) VALUES (:pID, :pDt, :pN, "
                             ":pClnt, :pTp, :pBrnd, :pMdl, :pSN, :pCmpl, :pDmg, :pFDmg, :pNts, :pPNts, :pSts, :pMstr, 1, "
                             ":pWrnt, :pWrntUnt, :pWrntBgn, :pWrntEnd, :pWrntRpr, :pStamp, :pUsr)"));
    db::Statement status(
        m_db, QStringLiteral("INSERT INTO DvcStsHst (Dvc, Dt, Sts, _Dt, _Usr) VALUES (:pDvc, :pDt, :pSts, :pDt, :pUsr)"));
    db::Statement work(m_db, QStringLiteral("INSERT INTO DvcWrk (Dvc, Wrk, Prc, Qnt, Dsc, Prfm, Flgs, Dt, _Dt, _Usr) "
                                            "VALUES (:pDvc, :pWrk, :pPrc, 1, 0, :pPrfm, 1, :pDt, :pDt, :pUsr)"));
    db::Statement doc(
        m_db, QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthO, Dvc, _Dt, _Usr) VALUES (:pDt, :pN, :pSth, :pDvc, :pDt, :pUsr)"));
    db::Statement row(
        m_db, QStringLiteral("INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, CurPrcIn, PrcOut, Dsc, Flgs, DvcWrk, _Dt, _Usr) "
                             "VALUES (:pDoc, :pTMC, 1, :pIn, :pIn, :pOut, 0, 1, :pWrk, :pDt, :pUsr)"));
    db::Statement money(m_db, QStringLiteral("INSERT INTO Csh (Dt, Amt, DestPay, Nts, Dvc, Clnt, _Dt, _Usr) "
                                             "VALUES (:pDt, :pAmt, :pDest, :pNts, :pDvc, :pClnt, :pDt, :pUsr)"));
    // The ways a repair goes through the statuses: taken in, agreed, waiting for parts, repaired,
    // ready, issued; declined; done on the spot.
    static const std::vector<std::vector<int>> Paths{{1, 4, 5, 6}, {1, 2, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 4, 7, 6},
                                                     {1, 5, 6},    {1, 3, 4, 5, 6}, {1, 2, 7, 6},       {8, 1, 4, 5, 6},
                                                     {1, 4, 5, 6}, {1, 2, 4, 5, 6}};
    const int months = m_size.years * 12;
    for (int i = 0; i < m_size.repairs; ++i) {
        // i > 0 keeps an empty commit out at the start. For 100,000 repairs, commits come at
        // 20000, 40000, 60000 and 80000, and run() commits the rest.
        if (i > 0 && i % RepairsPerCommit == 0)
            commitPart();
        // Taken in within the hour of its place in the years, and never after the present moment:
        // a repair always has its first status.
        const qint64 intake = std::min(qint64(i) * m_spanMinutes / m_size.repairs + pick(60), m_spanMinutes - 1);
        writeReceipts(int(intake * months / m_spanMinutes));
        const int key = i + 1;
        const Model& model = m_models.at(skewed(int(m_models.size())));
        // 30% of repairs go to frequent clients at low keys; the rest go to any client.
        const int client = 1 + (chance(30) ? skewed(m_size.clients) : pick(m_size.clients));
        const int master = m_userKeys.at(size_t(pick(int(m_userKeys.size()))));
        // The row's _Usr is the master's name, with Admin's own name for AdminKey.
        const QString user = master == AdminKey ? QStringLiteral("Admin") : WorkshopUserName(master - AdminKey);
        // The statuses, each a few days after the one before, cut at the present moment.
        const std::vector<int>& path = Paths.at(size_t(pick(int(Paths.size()))));
        std::vector<std::pair<int, qint64>> statuses;
        qint64 when = intake;
        for (size_t s = 0; s < path.size(); ++s) {
            if (s > 0)
                when += 60 * (1 + pick(24 * 4));
            // A status that would fall at or after the present ends the history, so recent repairs
            // stay open at an earlier status.
            if (when >= m_spanMinutes)
                break;
            statuses.push_back({path[s], when});
        }
        // A repair counts as issued only if its last written status is 6; the issue time then
        // starts its warranty and its final payment.
        const qint64 issued = statuses.back().first == 6 ? statuses.back().second : -1;
        // The middle status stands for the repair's date: with 4 statuses it is index 2, and with
        // one status it is the intake itself.
        const qint64 repaired = statuses.size() > 1 ? statuses[statuses.size() / 2].second : intake;
        const bool warrantyRepair = chance(8);
        const bool declined = std::find(path.begin(), path.end(), 7) != path.end();
        // Declined repairs are issued without warranty; an unissued repair has none.
        const bool hasWarranty = issued >= 0 && !declined;
        const int wrnt = chance(50) ? 3 : 30;
        // Unit 2 pairs with 3 and counts months in WrntEnd; unit 1 pairs with 30 and counts days.
        const int wrntUnit = wrnt == 3 ? 2 : 1;

        repair.reset();
        repair.bind(QStringLiteral("pID"), key);
        repair.bind(QStringLiteral("pDt"), at(intake));
        repair.bind(QStringLiteral("pN"), QString::number(key));
        repair.bind(QStringLiteral("pClnt"), client);
        repair.bind(QStringLiteral("pTp"), model.type);
        repair.bind(QStringLiteral("pBrnd"), model.brand);
        // About 3% of repairs have no model name (NULL).
        repair.bind(QStringLiteral("pMdl"), chance(3) ? QVariant() : QVariant(model.name));
        // Always eight digits, zero-padded, after the SN prefix.
        repair.bind(QStringLiteral("pSN"), QStringLiteral("SN%1").arg(m_random.bounded(100000000u), 8, 10, QLatin1Char('0')));
        repair.bind(QStringLiteral("pCmpl"), text(CmplParts));
        repair.bind(QStringLiteral("pDmg"), text(DmgParts));
        repair.bind(QStringLiteral("pFDmg"), text(FaultParts));
        // The found fault is filled only for repairs with more than two statuses.
        repair.bind(QStringLiteral("pNts"), statuses.size() > 2 ? QVariant(text(FoundParts)) : QVariant());
        repair.bind(QStringLiteral("pPNts"), chance(40) ? QVariant(text(NoteParts)) : QVariant());
        // The repair's current status is the last one written, not necessarily the end of its
        // path.
        repair.bind(QStringLiteral("pSts"), statuses.back().first);
        repair.bind(QStringLiteral("pMstr"), master);
        repair.bind(QStringLiteral("pWrnt"), hasWarranty ? QVariant(wrnt) : QVariant());
        repair.bind(QStringLiteral("pWrntUnt"), hasWarranty ? QVariant(wrntUnit) : QVariant());
        repair.bind(QStringLiteral("pWrntBgn"), issued >= 0 ? QVariant(at(issued)) : QVariant());
        repair.bind(QStringLiteral("pWrntEnd"),
                    hasWarranty ? QVariant(wrntUnit == 2 ? at(issued).addMonths(wrnt) : at(issued).addDays(wrnt)) : QVariant());
        repair.bind(QStringLiteral("pWrntRpr"), warrantyRepair ? 1 : 0);
        // The row's change stamp is the time of its last status.
        repair.bind(QStringLiteral("pStamp"), at(statuses.back().second));
        repair.bind(QStringLiteral("pUsr"), user);
        repair.execute();

        for (const auto& [sts, time] : statuses) {
            status.reset();
            status.bind(QStringLiteral("pDvc"), key);
            status.bind(QStringLiteral("pDt"), at(time));
            status.bind(QStringLiteral("pSts"), sts);
            status.bind(QStringLiteral("pUsr"), user);
            status.execute();
            ++m_info.statusRows;
        }

        // Works for most repairs that got as far as the bench; materials for a third of them.
        qint64 total = 0;
        qint64 firstWork = 0;
        // Works only for repairs with at least three statuses, 85% of them. Each gets 1–3 skewed
        // works, and the same work may come twice.
        if (statuses.size() >= 3 && chance(85)) {
            const int works = 1 + pick(3);
            for (int w = 0; w < works; ++w) {
                const auto& [wrk, price] = m_works.at(size_t(skewed(int(m_works.size()))));
                work.reset();
                work.bind(QStringLiteral("pDvc"), key);
                work.bind(QStringLiteral("pWrk"), wrk);
                // Warranty repairs keep their works but at price 0, so they add nothing to total.
                work.bind(QStringLiteral("pPrc"), warrantyRepair ? 0 : price);
                work.bind(QStringLiteral("pPrfm"), master);
                work.bind(QStringLiteral("pDt"), at(repaired));
                work.bind(QStringLiteral("pUsr"), user);
                work.execute();
                // The material rows below point at the first work through DvcWrk.
                if (w == 0)
                    firstWork = m_db.lastInsertId();
                total += warrantyRepair ? 0 : price;
                ++m_info.workRows;
            }
            if (pick(2) == 0) {
                // The parts come from one of the repair warehouses, only what it holds.
                const int w = pick(std::min(2, m_size.warehouses));
                std::vector<int> parts;
                // Up to 8 skewed draws to find 1–2 distinct goods with at least one unit in stock;
                // if none qualify, no document is written.
                for (int tries = 0, wanted = 1 + pick(2); tries < 8 && int(parts.size()) < wanted; ++tries) {
                    const int g = skewed(m_size.goods);
                    if (m_stock[size_t(w)][size_t(g)] >= 1.0f && std::find(parts.begin(), parts.end(), g) == parts.end())
                        parts.push_back(g);
                }
                if (!parts.empty()) {
                    doc.reset();
                    doc.bind(QStringLiteral("pDt"), at(repaired));
                    doc.bind(QStringLiteral("pN"), QStringLiteral("Р-%1").arg(key));
                    doc.bind(QStringLiteral("pSth"), w + 1);
                    doc.bind(QStringLiteral("pDvc"), key);
                    doc.bind(QStringLiteral("pUsr"), user);
                    doc.execute();
                    const qint64 docKey = m_db.lastInsertId();
                    for (const int g : parts) {
                        m_stock[size_t(w)][size_t(g)] -= 1.0f;
                        row.reset();
                        row.bind(QStringLiteral("pDoc"), docKey);
                        row.bind(QStringLiteral("pTMC"), m_goodsBase + g);
                        row.bind(QStringLiteral("pIn"), m_goodsPrice[size_t(g)] * 6 / 10);
                        row.bind(QStringLiteral("pOut"), m_goodsPrice[size_t(g)]);
                        row.bind(QStringLiteral("pWrk"), firstWork);
                        row.bind(QStringLiteral("pDt"), at(repaired));
                        row.bind(QStringLiteral("pUsr"), user);
                        row.execute();
                        // Materials add their sale price to total whether or not the repair is
                        // under warranty.
                        total += m_goodsPrice[size_t(g)];
                        ++m_info.movementRows;
                    }
                    ++m_info.materialRepairs;
                }
            }
        }
        // The money: a prepayment at intake for some, the rest at the issue.
        if (issued >= 0 && total > 0) {
            qint64 rest = total;
            const auto pay = [&](qint64 minutes, qint64 amount, int purpose) {
                money.reset();
                money.bind(QStringLiteral("pDt"), at(minutes));
                money.bind(QStringLiteral("pAmt"), amount);
                money.bind(QStringLiteral("pDest"), purpose);
                money.bind(
                    QStringLiteral("pNts"),
                    QStringLiteral("№ %1 (%2) - Работы").arg(key).arg(at(intake).date().toString(QStringLiteral("dd.MM.yyyy"))));
                money.bind(QStringLiteral("pDvc"), key);
                money.bind(QStringLiteral("pClnt"), client);
                money.bind(QStringLiteral("pUsr"), user);
                money.execute();
                ++m_info.moneyRows;
            };
            // 20% of bills of at least 1000 get a 500 prepayment at intake. A total of 1800 is
            // then paid as 500 at intake and 1300 at the issue.
            if (chance(20) && total >= 1000) {
                pay(intake, 500, 2);
                rest -= 500;
            }
            pay(issued, rest, 1);
            // Only paid, issued repairs enter this list, so notifications concern these repairs
            // alone.
            m_issuedRepairs.push_back(key);
        }
    }
}

// Spreads the orders evenly over the span, linking each to 1–3 repairs taken in about then. The
// notifications are spread over the issued repairs in key order.
void Writer::writeOrdersAndNotifications()
{
    db::Statement order(m_db, QStringLiteral("INSERT INTO Ord (Dt, N, Nts) VALUES (:pDt, :pN, :pNts)"));
    db::Statement link(m_db, QStringLiteral("INSERT INTO DvcOrd (Ord, Dvc) VALUES (:pOrd, :pDvc)"));
    for (int i = 0; i < m_size.orders; ++i) {
        const qint64 minutes = qint64(i) * m_spanMinutes / std::max(1, m_size.orders);
        order.reset();
        order.bind(QStringLiteral("pDt"), at(minutes));
        order.bind(QStringLiteral("pN"), QStringLiteral("З-%1").arg(i + 1));
        order.bind(QStringLiteral("pNts"), text(FoundParts));
        order.execute();
        const qint64 key = m_db.lastInsertId();
        // The repairs taken in about then.
        const int near = int(minutes * m_size.repairs / m_spanMinutes);
        for (int r = 0, n = 1 + pick(3); r < n; ++r) {
            link.reset();
            link.bind(QStringLiteral("pOrd"), key);
            link.bind(QStringLiteral("pDvc"), 1 + std::min(m_size.repairs - 1, near + r));
            link.execute();
        }
    }
    db::Statement ntf(
        m_db, QStringLiteral("INSERT INTO Ntf (Dvc, Dt, SndrNm, Sndr, Recv, Sbj, Msg, Sts, StsDt) "
                             "VALUES (:pDvc, :pDt, 'Мастерская', 'service@example.ru', :pRecv, :pSbj, :pMsg, :pSts, :pDt)"));
    // Skipped when no repair was issued. Otherwise the index i * size / notifications spreads them
    // evenly: with 5000 notifications and 40,000 issued repairs, every eighth one; with fewer
    // repairs than notifications, some repeat.
    for (int i = 0; i < m_size.notifications && !m_issuedRepairs.empty(); ++i) {
        const int dvc = m_issuedRepairs.at(size_t(qint64(i) * qint64(m_issuedRepairs.size()) / m_size.notifications));
        // The repair's proportional intake point plus 1 to 5 days, then capped at the present
        // where it is bound.
        const qint64 minutes = qint64(dvc - 1) * m_spanMinutes / m_size.repairs + 60 * 24 * (1 + pick(5));
        ntf.reset();
        ntf.bind(QStringLiteral("pDvc"), dvc);
        ntf.bind(QStringLiteral("pDt"), at(std::min(minutes, m_spanMinutes)));
        ntf.bind(QStringLiteral("pRecv"), QStringLiteral("client%1@example.ru").arg(1 + pick(m_size.clients)));
        ntf.bind(QStringLiteral("pSbj"), QStringLiteral("Ремонт № %1 готов").arg(dvc));
        ntf.bind(QStringLiteral("pMsg"), QStringLiteral("Здравствуйте! Ваше устройство готово к выдаче. ") + text(NoteParts));
        // 95% of notifications get status 2, the rest status 11.
        ntf.bind(QStringLiteral("pSts"), chance(95) ? 2 : 11);
        ntf.execute();
    }
}

// Sets the span from 9:00 today back by the workshop's years, then writes in dependency order:
// books (models, works), users, clients, goods (keys, prices, stock), repairs, receipts and orders
// with notifications.
WorkshopInfo Writer::run()
{
    const QDate today = QDate::currentDate();
    m_start = QDateTime(today.addYears(-m_size.years), QTime(9, 0));
    m_spanMinutes = m_start.secsTo(QDateTime(today, QTime(9, 0))) / 60;
    m_transaction.emplace(m_db);
    writeBooks();
    writeUsers();
    writeClients();
    writeGoods();
    writeRepairs();
    // Writes the last month's receipts if no repair fell into it; when the repairs already reached
    // it, the call is ignored.
    writeReceipts(m_size.years * 12 - 1);
    writeOrdersAndNotifications();
    m_transaction->commit();
    m_transaction.reset();
    // Counts every generated model, used by a repair or not.
    m_info.distinctModels = qint64(m_models.size());
    return m_info;
}

}  // namespace

// Scales clients, movements, orders and notifications linearly from 100,000 repairs, each with a
// floor. A million repairs give 200,000 clients, 2,000,000 movements, 30,000 orders and 50,000
// notifications; 1000 repairs give 200, 2000, 30 and 50. Years, goods, warehouses and users keep
// their defaults.
WorkshopSize WorkshopSize::ForRepairs(int repairs)
{
    WorkshopSize size;
    const double scale = repairs / 100000.0;
    size.repairs = repairs;
    size.clients = std::max(10, int(20000 * scale));
    size.movements = std::max(1000, int(200000 * scale));
    size.orders = std::max(10, int(3000 * scale));
    size.notifications = std::max(10, int(5000 * scale));
    return size;
}

QString WorkshopSize::describe() const
{
    return QStringLiteral("%1 repairs over %2 years, %3 clients, %4 goods in %5 warehouses, %6 goods movements, %7 orders, "
                          "%8 notifications, %9 users")
        .arg(repairs)
        .arg(years)
        .arg(clients)
        .arg(goods)
        .arg(warehouses)
        .arg(movements)
        .arg(orders)
        .arg(notifications)
        .arg(users);
}

QString WorkshopInfo::describe() const
{
    return QStringLiteral("%1 status rows, %2 works, %3 repairs with materials, %4 goods rows, %5 money rows, %6 models")
        .arg(statusRows)
        .arg(workRows)
        .arg(materialRepairs)
        .arg(movementRows)
        .arg(moneyRows)
        .arg(distinctModels);
}

// The name of workshop user n (from 1); writeRepairs derives it back from a master key.
QString WorkshopUserName(int n) { return QStringLiteral("Мастер %1").arg(n); }

// The plain password of user n, which writeUsers hashes before storing.
QString WorkshopUserPassword(int n) { return QStringLiteral("пароль-%1").arg(n); }

// One Writer per call; the seed alone decides every random choice, while the dates depend on the
// day it runs.
WorkshopInfo GenerateWorkshop(db::Database& database, const WorkshopSize& size, quint32 seed)
{
    return Writer(database, size, seed).run();
}
