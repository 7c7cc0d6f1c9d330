/*
 * Lists the sites of the WebSites table by name. Choosing one fills a read-only address field and
 * a description, and Go opens that address with kerno::OpenInBrowser. Activating a list item, the
 * Go button and the OK button all lead to Go, and OK then also closes the window.
 */
#include "domain_app/InternetDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/QtPlatform.h"

namespace aquarix {

// Each entry holds a name, what the site offers and its address. List rows index this array
// directly, so the array's order is the order shown.
const std::array<TWebSite, 11> WebSites = {{
    {"The EXtension TOXicology NETwork",
     "CASnr, Chemical class, Mode of action, Ecological effects, Environmental fate, Physical properties",
     "http://extoxnet.orst.edu/"},
    {"ChemFinder", "General, many links to other websites", "https://chemfinder.cambridgesoft.com/"},
    {"The University of Minnesota Biocatalysis/Biodegradation Database", "General", "http://eawag-bbd.ethz.ch/"},
    {"The ARS Pesticide Properties Database", "CASnr, physical properties",
     "https://www.ars.usda.gov/northeast-area/beltsville-md-barc/beltsville-agricultural-research-center/"
     "adaptive-cropping-systems-laboratory/docs/ppd/pesticide-properties-database/"},
    {"Interactive PhysProp Database", "CASnr, physical properties",
     "https://www.srcinc.com/what-we-do/environmental/scientific-databases.html"},
    {"Spectrum Laboratories, Inc.", "Environmental fate", "https://www.speclab.com/compound/chemabc.htm"},
    {"Herbicide Mode-of-Action Summary", "Mode of action herbicides",
     "https://www.extension.purdue.edu/extmedia/WS/WS-23-W.html"},
    {"Footprint Database", "Toxicity and fate data", "https://sitem.herts.ac.uk/aeru/ppdb/"},
    {"Ecotox Database System (Aquire)", "Toxicity data", "https://cfpub.epa.gov/ecotox/"},
    {"Searchable Database of Acute Toxicity Data", "Toxicity data",
     "https://www.usgs.gov/centers/columbia-environmental-research-center/science/acute-toxicity-database"},
    {"CHEMINDEX Database", "Search for CASNo.", "https://ccinfoweb.ccohs.ca/chemindex/search.html"},
}};

TInternetDialog::TInternetDialog(QWidget* parent) : TMyDialog(parent) {
    setWindowTitle("Search Internet");
    auto* grid = new QGridLayout(Client);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel("Web sites:", Client), 0, 0, 1, 2);
    SiteList = new QListWidget(Client);
    // Row i of the list is WebSites[i]; SiteChanged relies on that match.
    for (const auto& site : WebSites) SiteList->addItem(site.Name);
    grid->addWidget(SiteList, 1, 0, 1, 2);
    DescriptionLabel = new QLabel(Client);
    DescriptionLabel->setWordWrap(true);
    grid->addWidget(DescriptionLabel, 2, 0, 1, 2);
    AddressEdit = new QLineEdit(Client);
    AddressEdit->setReadOnly(true);
    // Until a site is chosen the field stays empty and Go stays disabled.
    AddressEdit->setPlaceholderText("Choose a site above");
    grid->addWidget(AddressEdit, 3, 0);
    GoButton = new QPushButton("Go", Client);
    GoButton->setAutoDefault(false);
    GoButton->setEnabled(false);
    grid->addWidget(GoButton, 3, 1);
    grid->setRowStretch(1, 1);

    connect(SiteList, &QListWidget::currentRowChanged, this, [this] { SiteChanged(); });
    connect(SiteList, &QListWidget::itemActivated, this, [this] { Go(); });
    connect(GoButton, &QPushButton::clicked, this, [this] { Go(); });
    // Drops every connection from OK to this dialog, so the base's own OK handling no longer runs.
    // OK then opens the chosen site and closes the window. It closes even when no site is chosen,
    // since Go then just returns false.
    disconnect(OKBtn, nullptr, this, nullptr);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        Go();
        accept();
    });
    resize(560, 400);
}

void TInternetDialog::SiteChanged() {
    const int row = SiteList->currentRow();
    // currentRow is -1 when nothing is selected. The bounds check then blanks the address and the
    // description and disables Go.
    const bool chosen = row >= 0 && row < static_cast<int>(WebSites.size());
    AddressEdit->setText(chosen ? WebSites[row].Address : "");
    DescriptionLabel->setText(chosen ? QString("Offers: ") + WebSites[row].Description : QString());
    GoButton->setEnabled(chosen);
}

bool TInternetDialog::Go() {
    // The address comes from the field, not from the table, so what opens is the text the user
    // sees.
    if (SiteList->currentRow() < 0 || AddressEdit->text().isEmpty()) return false;
    kerno::OpenInBrowser(QUrl(AddressEdit->text()));
    return true;
}

}  // namespace aquarix
