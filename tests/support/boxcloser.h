#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

// Answers the next modal message box and keeps its title and text as "title|text".
class BoxCloser : public QObject
{
public:
    QString text;
    BoxCloser()
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                text = box->windowTitle() + QLatin1Char('|') + box->text();
                box->accept();
                timer->stop();
            }
        });
        timer->start(20);
    }
};
