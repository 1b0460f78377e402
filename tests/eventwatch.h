#ifndef EVENTWATCH_H
#define EVENTWATCH_H

// Event filters that tell a test which events reached an object.

#include <QChildEvent>
#include <QEvent>
#include <QList>
#include <QMouseEvent>
#include <QObject>

#include <functional>

namespace TestSupport {

// Counts the events of one type that reach `watched`.
class EventCounter : public QObject
{
public:
    EventCounter(QObject *watched, QEvent::Type type) : type(type)
    {
        watched->installEventFilter(this);
    }

    int count = 0;
    int withButtons = 0; // mouse moves that came with a button held

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == type) {
            ++count;
            if (type == QEvent::MouseMove
                && static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton)
                ++withButtons;
        }
        return false;
    }

private:
    QEvent::Type type;
};

// Notes the children that come to `watched` and leave it, as its child events tell, at the
// moment each event arrives. `onEvent`, when given, runs then too.
class ChildWatch : public QObject
{
public:
    struct Entry
    {
        bool added;
        QObject *child;
        bool widget;
    };
    using Hook = std::function<void(const Entry &)>;

    explicit ChildWatch(QObject *watched, Hook onEvent = Hook()) : onEvent(std::move(onEvent))
    {
        watched->installEventFilter(this);
    }

    QList<Entry> entries;

    void clear() { entries.clear(); }

    // The children that are no widgets, added or removed, in the order of their events.
    QList<QObject *> objects(bool added) const
    {
        QList<QObject *> found;
        for (const Entry &entry : entries) {
            if (entry.added == added && !entry.widget)
                found.append(entry.child);
        }
        return found;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ChildAdded && event->type() != QEvent::ChildRemoved)
            return false;
        QObject *child = static_cast<QChildEvent *>(event)->child();
        const Entry entry = {event->type() == QEvent::ChildAdded, child, child->isWidgetType()};
        entries.append(entry);
        if (onEvent)
            onEvent(entry);
        return false;
    }

private:
    Hook onEvent;
};

} // namespace TestSupport

#endif // EVENTWATCH_H
