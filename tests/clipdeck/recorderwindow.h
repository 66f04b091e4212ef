/*
 * A QML window built from inline source stands in for the viewer window, and each of its named
 * functions pushes a {name, args} record onto its calls array. The C++ side reads that array back
 * as JSON text through callsJson, and callNames and lastArgs filter what it parses. clear empties
 * the array, so a test can look only at the calls made after a given step.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QVariant>

#include <memory>

// A window with the functions the model calls by name; it records each call with its
// arguments, so a test reads exactly what the window was handed.
class RecorderWindow
{
public:
    RecorderWindow()
    {
        QQmlComponent component(&m_engine);
        component.setData(R"(
import QtQuick
Window {
    width: 458; height: 600; visible: true
    property var calls: []
    function record(name, args) { calls.push({"name": name, "args": args}) }
    function callsJson() { return JSON.stringify(calls) }
    function clearCalls() { calls = [] }
    function setResoureInfo(resInfo) { record("setResoureInfo", [resInfo]) }
    function setVoiceInfo(voiceInfo, langu) { record("setVoiceInfo", [voiceInfo, langu]) }
    function setFaceInfo(faceInfo) { record("setFaceInfo", [faceInfo]) }
    function setOcrInfo(ocrInfo) { record("setOcrInfo", [ocrInfo]) }
    function setOcrLogoInfo(ocrInfo) { record("setOcrLogoInfo", [ocrInfo]) }
    function setUserCanEdit(can) { record("setUserCanEdit", [can]) }
    function init() { record("init", []) }
    TextInput { objectName: "field"; width: 100; height: 20; focus: true }
}
)",
                          QUrl(QStringLiteral("file:///recorder.qml")));
        // The root must be a QQuickWindow: qobject_cast gives null otherwise, and the component's
        // errors are printed.
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!m_window)
            qWarning().noquote() << component.errorString();
    }

    QQuickWindow *window() const { return m_window.get(); }
    QQmlEngine &engine() { return m_engine; }

    // [{"name": ..., "args": [...]}, ...]
    QJsonArray calls() const
    {
        QVariant text;
        // The QML function's result arrives as a QVariant holding the JSON string, so the array
        // crosses as text and is parsed back.
        QMetaObject::invokeMethod(m_window.get(), "callsJson", Q_RETURN_ARG(QVariant, text));
        return QJsonDocument::fromJson(text.toString().toUtf8()).array();
    }
    QStringList callNames() const
    {
        QStringList names;
        for (const QJsonValue &call : calls())
            names << call.toObject().value(QStringLiteral("name")).toString();
        return names;
    }
    // Arguments of the last call of that name; an empty array when there was none.
    QJsonArray lastArgs(const QString &name) const
    {
        QJsonArray found;
        for (const QJsonValue &call : calls()) {
            // Later matches overwrite earlier ones: after setVoiceInfo(a, x) and then
            // setVoiceInfo(b, y), the result is [b, y].
            if (call.toObject().value(QStringLiteral("name")).toString() == name)
                found = call.toObject().value(QStringLiteral("args")).toArray();
        }
        return found;
    }
    void clear() { QMetaObject::invokeMethod(m_window.get(), "clearCalls"); }

private:
    // Declared before m_window, so the window is destroyed first and the engine it was created in
    // is still alive at that point.
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};
