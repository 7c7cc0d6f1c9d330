// A small picture of a concentration profile on the substance page: the
// concentration over the days, with the windows of the largest 7- and 21-day
// averages shaded and their averages drawn across them.
#pragma once
#include <QWidget>
#include <optional>

#include "domain/AquProfile.h"

namespace aquarix {

class TProfilePlot : public QWidget {
    Q_OBJECT
public:
    explicit TProfilePlot(QWidget* parent = nullptr);

    // Shows the profile; without one the plot is empty.
    void SetProfile(const std::optional<TConcentrationProfile>& profile);
    bool HasProfile() const { return profile_.has_value(); }
    const TProfileSummary& Summary() const { return summary_; }

    QSize sizeHint() const override { return {520, 150}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<TConcentrationProfile> profile_;
    TProfileSummary summary_;
};

}  // namespace aquarix
