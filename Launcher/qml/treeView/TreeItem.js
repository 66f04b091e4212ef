.pragma library
// One node of a TreeWidget: a plain object tree that the widget mirrors into its list of rows.

var SF_None = 0
var SF_Current = 1
var SF_Selected = 2

var idCounter = 100

function TreeItem(id, text, parent) {
    this.itemID = (id === undefined || id === null || id === "") ? idCounter++ : id
    this.displayChecked = false
    this.type = 0
    this.displayText = text === undefined ? "" : text
    this.displayIcon = ""
    this.expanded = false
    this.selectionFlag = SF_None
    this.parentNode = null
    this.subNodes = []
    this.hasChild = false
    // The widget showing this item's tree; told of every change.
    this.owner = parent ? parent.owner : null
    if (parent)
        parent.appendChild(this)
}

TreeItem.prototype.changed = function () {
    if (this.owner)
        this.owner.itemsChanged()
}

TreeItem.prototype.adopt = function (item) {
    if (item.parentNode && item.parentNode !== this)
        item.parentNode.detach(item)
    item.parentNode = this
    item.setOwner(this.owner)
}

TreeItem.prototype.setOwner = function (owner) {
    this.owner = owner
    for (var i = 0; i < this.subNodes.length; ++i)
        this.subNodes[i].setOwner(owner)
}

TreeItem.prototype.detach = function (item) {
    var at = this.subNodes.indexOf(item)
    if (at >= 0)
        this.subNodes.splice(at, 1)
    return at
}

TreeItem.prototype.level = function () {
    var level = 0
    for (var node = this.parentNode; node; node = node.parentNode)
        ++level
    return level
}

TreeItem.prototype.appendChild = function (item) {
    this.adopt(item)
    this.subNodes.push(item)
    this.changed()
}

TreeItem.prototype.insertChild = function (pos, item) {
    this.adopt(item)
    this.subNodes.splice(Math.max(0, Math.min(pos, this.subNodes.length)), 0, item)
    this.changed()
}

// Detaches the item; the owner moves the current row when it was the current one.
TreeItem.prototype.removeChild = function (item) {
    var at = this.detach(item)
    if (at < 0)
        return
    var owner = this.owner
    var wasCurrent = item.selectionFlag === SF_Current
    item.parentNode = null
    item.selectionFlag = SF_None
    item.setOwner(null)
    if (wasCurrent && owner)
        owner.currentRemoved(this, at)
    if (owner)
        owner.itemsChanged()
}

TreeItem.prototype.removeAllChild = function () {
    while (this.subNodes.length > 0)
        this.removeChild(this.subNodes[this.subNodes.length - 1])
}

TreeItem.prototype.childItem = function (index) {
    return this.subNodes[index]
}

TreeItem.prototype.indexOfChildItemById = function (id) {
    for (var i = 0; i < this.subNodes.length; ++i) {
        if (this.subNodes[i].itemID === id)
            return i
    }
    return -1
}

TreeItem.prototype.indexOfChildItem = function (item) {
    return this.subNodes.indexOf(item)
}

// Searches the whole subtree.
TreeItem.prototype.findChildItemById = function (id) {
    for (var i = 0; i < this.subNodes.length; ++i) {
        var node = this.subNodes[i]
        if (node.itemID === id)
            return node
        var found = node.findChildItemById(id)
        if (found)
            return found
    }
    return null
}

TreeItem.prototype.childernCount = function () {
    var count = this.subNodes.length
    for (var i = 0; i < this.subNodes.length; ++i)
        count += this.subNodes[i].childernCount()
    return count
}

TreeItem.prototype.parent = function () {
    return this.parentNode
}

TreeItem.prototype.setText = function (text) {
    this.displayText = text
    this.changed()
}

TreeItem.prototype.text = function () {
    return this.displayText
}

TreeItem.prototype.setOrgChecked = function (checked) {
    this.displayChecked = checked
    this.changed()
}

TreeItem.prototype.orgChecked = function () {
    return this.displayChecked
}

TreeItem.prototype.setIcon = function (icon) {
    this.displayIcon = icon
    this.changed()
}

TreeItem.prototype.icon = function () {
    return this.displayIcon
}

TreeItem.prototype.setExpanded = function (expanded) {
    this.expanded = expanded
    this.changed()
}

TreeItem.prototype.isExpanded = function () {
    return this.expanded
}

TreeItem.prototype.setSelectionFlag = function (flag) {
    this.selectionFlag = flag
    if (this.owner)
        this.owner.selectionFlagChanged(this)
    this.changed()
}

TreeItem.prototype.getSelectionFlag = function () {
    return this.selectionFlag
}

function create(id, text, parent) {
    return new TreeItem(id, text, parent)
}
