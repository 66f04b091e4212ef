import QtQuick
import "component"

// The basic information of a picture: name; creation time and resolution; size and source;
// creator and file format; the description. A save does not load the picture again.
BasicInfoBase {
    id: page

    reloadAfterSave: false
    firstRowTop: 20
    descAreaHeight: 130
    descLabelLeft: 50
    descGap: 11
    descTopOffset: -5
    descHeightLess: 10

    function ratio() {
        return resourceKnown ? page.field("width") + "*" + page.field("height") : ""
    }

    InfoField { objectName: "createdFieldObjName"; y: page.rowTop2; label: "创建时间:"; value: page.field("created") }
    InfoField { objectName: "ratioFieldObjName"; y: page.rowTop2; rightColumn: true; label: "分辨率:"; value: page.ratio() }
    InfoField {
        objectName: "sizeFieldObjName"; y: page.rowTop3; label: "资源大小:"
        value: page.size()
    }
    InfoField { objectName: "sourceFieldObjName"; y: page.rowTop3; rightColumn: true; label: "内容来源:"; value: page.field("sourceName") }
    InfoField { objectName: "creatorFieldObjName"; y: page.rowTop4; leftMargin: 41; gap: 7; label: "创建人:"; value: page.field("creatorName") }
    InfoField { objectName: "formatFieldObjName"; y: page.rowTop4; rightColumn: true; label: "文件格式:"; value: page.fileFormat("图片格式") }
}
