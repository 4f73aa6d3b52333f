#pragma once
// The splash window: the product's logo, name and description with a progress line below,
// shown from the start of the program until the login.
#include <QIcon>
#include <QPointer>
#include <QWidget>

class QLabel;

class TfrmSplh : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplh(QWidget* parent = nullptr);

    static constexpr int SplashWidth = 300;
    static constexpr int SplashHeight = 92;
    static constexpr int LogoSize = 32;

    QLabel* imLogo = nullptr;
    QLabel* lbAppNm = nullptr;
    QLabel* lbAppDesc = nullptr;
    QLabel* pnlTxt = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The splash window while it exists (it frees itself when closed).
extern QPointer<TfrmSplh> frmSplh;

// Creates the splash window when missing; with a title, sets the name, the description and the
// logo (the icon's image that fits the logo best); sets the progress text and shows the window
// at once.
void ShowSplash(const QString& title, const QString& text, const QString& description, const QIcon& icon = QIcon());
// The progress text, painted at once.
void SetSplashText(const QString& text);
// Closes (and so frees) the splash window.
void HideSplash();
