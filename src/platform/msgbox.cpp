/*
 * Builds the program's modal boxes with QMessageBox, each parented to the active window.
 * MessageBox turns the classic flag values into either an OK box or a Sim/Não question.
 * showErrorBox shows a critical box headed by the application title. runGuarded runs a command and
 * turns any exception that escapes it into that error box, so the program goes on.
 */
#include "msgbox.h"
#include "errors.h"
#include "syserror.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

QString applicationTitle()
{
    return QStringLiteral(" QuelvoShow ");
}

int MessageBox(const QString &text, const QString &caption, int flags)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    // The low four bits choose the kind of box. MB_YESNO_QUESTION (36) & 0x0F is 4, so it asks a
    // question; MB_OK_INFO (64) & 0x0F is 0, so it gets the OK box.
    const bool question = (flags & 0x0F) == 4;   // MB_YESNO
    if (!question) {
        box.setIcon(QMessageBox::Information);
        QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
        return ID_OK;
    }
    box.setIcon(QMessageBox::Question);
    QPushButton *yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    yes->setObjectName(QStringLiteral("Sim"));
    no->setObjectName(QStringLiteral("Nao"));
    // Bit 0x100 makes No the default. MB_YESNO_DEFNO (292) has this bit and MB_YESNO_QUESTION (36)
    // does not.
    box.setDefaultButton((flags & 0x100) ? no : yes);
    box.setEscapeButton(no);
    box.exec();
    // Esc or the window's close button leaves the escape button, No, as the clicked one, so
    // anything but Sim answers ID_NO.
    return box.clickedButton() == yes ? ID_YES : ID_NO;
}

void showErrorBox(const QString &message)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(applicationTitle());
    box.setIcon(QMessageBox::Critical);
    box.setText(message);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

bool runGuarded(const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const AppError &e) {
        showErrorBox(e.message());
    } catch (const std::bad_alloc &) {
        showErrorBox(QStringLiteral("Memória insuficiente."));
    } catch (const std::exception &e) {
        // Not one of the program's own errors: its text comes from a
        // library and is not Portuguese.
        showErrorBox(withDetail(QStringLiteral("Erro inesperado; o comando foi interrompido"),
                                QString::fromUtf8(e.what())) + QLatin1Char('.'));
    } catch (...) {
        showErrorBox(QStringLiteral("Erro inesperado; o comando foi interrompido."));
    }
    return false;
}
