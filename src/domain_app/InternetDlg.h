// Looking up substance data on the web: a list of sites, each with its
// address and what it offers; the chosen address opens in the browser.
#pragma once
#include <array>

#include "app/MyDlg.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace aquarix {

struct TWebSite {
    const char* Name;
    const char* Description;
    const char* Address;
};

extern const std::array<TWebSite, 11> WebSites;

class TInternetDialog : public kerno::TMyDialog {
    Q_OBJECT
public:
    explicit TInternetDialog(QWidget* parent = nullptr);

    QListWidget* SiteList = nullptr;
    QLineEdit* AddressEdit = nullptr;
    QLabel* DescriptionLabel = nullptr;
    QPushButton* GoButton = nullptr;

    // Opens the chosen address; false when no site is chosen.
    bool Go();

private:
    void SiteChanged();
};

}  // namespace aquarix
