// The About box: product name, version and where to find the developers.
#pragma once

#include "layout.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace offtide::qt {

class ImageWidget;

class AboutBox : public QDialog {
    Q_OBJECT

public:
    explicit AboutBox(QWidget* parent = nullptr);

public slots:
    void OnOk();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* AddLabel(const char* name, const QString& text, offtide::layout::Point at);

    bool shownOnce_ = false;

    ImageWidget* icon_;
    QLabel* versionLabel_;
    QLabel* copyrightLabel_;
    QLabel* licenceLabel_;
    QLabel* webCaption_;
    QLabel* webLabel_;
    QLabel* mailCaption_;
    QLabel* mailLabel_;
    QPushButton* okButton_;
};

}  // namespace offtide::qt
