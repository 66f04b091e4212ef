import QtQuick
import "component"
import "js/util.js" as Util

// The basic information of an audio resource: name; type and size; file format and duration;
// creation time; the description, framed in the fixed input border colour while editing.
BasicInfoBase {
    id: page

    descEditBorderColor: Util.inputBorderColor

    InfoField { objectName: "ccidFieldObjName"; y: page.rowTop2; label: "资源类型:"; value: page.field("ccid") }
    InfoField {
        objectName: "sizeFieldObjName"; y: page.rowTop2; rightColumn: true; label: "资源大小:"
        value: page.size()
    }
    InfoField { objectName: "formatFieldObjName"; y: page.rowTop3; label: "文件格式:"; value: page.fileFormat("音频编码格式") }
    InfoField { objectName: "durationFieldObjName"; y: page.rowTop3; rightColumn: true; label: "时间长度:"; value: page.field("timeCode") }
    InfoField { objectName: "createdFieldObjName"; y: page.rowTop4; label: "创建时间:"; value: page.field("created") }
}
