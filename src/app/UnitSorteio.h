#pragma once
#include <QDialog>

namespace Ui { class TFormSorteio; }

class TFormSorteio : public QDialog {
    Q_OBJECT
public:
    explicit TFormSorteio(QWidget *parent = nullptr);
    ~TFormSorteio() override;

    // Resets the window: no prize selected.
    void LimpaSorteio() {}

private:
    Ui::TFormSorteio *ui;
};

extern TFormSorteio *FormSorteio;
