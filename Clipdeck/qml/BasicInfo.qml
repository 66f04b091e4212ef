import QtQuick
import "component"

// The basic information of a video: name; type and quality; size and file format; creation
// time and duration; the description.
BasicInfoBase {
    id: page

    function hdFlagType() {
        if (!resourceKnown)
            return ""
        switch (mainAppid.mResInfo.hdFlag) {
        case 1: return "高清"
        case 2: return "4K"
        case 3: return "8K"
        default: return "标清"
        }
    }

    InfoField { objectName: "ccidFieldObjName"; y: page.rowTop2; label: "资源类型:"; value: page.field("ccid") }
    InfoField { objectName: "hdFieldObjName"; y: page.rowTop2; rightColumn: true; label: "画质:"; value: page.hdFlagType() }
    InfoField {
        objectName: "sizeFieldObjName"; y: page.rowTop3; label: "资源大小:"
        value: page.size()
    }
    InfoField { objectName: "formatFieldObjName"; y: page.rowTop3; rightColumn: true; label: "文件格式:"; value: page.fileFormat("文件格式") }
    InfoField { objectName: "createdFieldObjName"; y: page.rowTop4; label: "创建时间:"; value: page.field("created") }
    InfoField { objectName: "durationFieldObjName"; y: page.rowTop4; rightColumn: true; label: "时间长度:"; value: page.field("timeCode") }
}
