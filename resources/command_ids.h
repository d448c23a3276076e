/*
 * Names the numbers by which commands, strings, shell dialogs and one list control are known. The
 * values are plain integers grouped in blocks by menu or toolbar, and the application's own
 * commands run from 30001 to 31407, with the framework commands well above them from 57600.
 * Several blocks are laid out in parallel, so the distance between two ids can carry meaning; keep
 * those distances when adding to a block.
 */
#pragma once
// Command ids of the menu, the toolbars and the framework commands. The numbers are fixed:
// handlers are registered under them and the string table is keyed by them.

namespace solvane {

// Unscoped with int as its base, so an id passes directly to calls such as Ui::setCommandEnabled,
// which take an int. The compiler accepts two names with the same value, so compare a new number
// with the whole enum and not just with its neighbours: the blocks are not declared in numeric
// order.
enum CommandId : int {
    // 地点地図表示, searches
    kCmdPointMap = 30001,
    kCmdLatLonSearch = 30002,
    kCmdPlaneCoordSearch = 30003,
    kCmdTownBlock23Wards = 30101,
    kCmdTownBlockTama = 30102,

    // 図上検索
    kCmdLineAreaLayerQuery = 30201,
    kCmdPointSymbolLayerQuery = 30202,

    // 表示レイヤ, 表示モード
    kCmdStandardLayers = 30301,
    kCmdSelectedLayers = 30302,
    kCmdColourMode = 30303,
    kCmdMonochromeMode = 30304,
    kCmdSaveLayers = 30305,
    kCmdLoadLayers = 30306,

    kCmdPrintStyle = 30401,
    kCmdProductDescription = 30402,

    // 地図データ変換
    kCmdExportClipboard = 30501,
    kCmdRangeFullScreen = 30502,
    kCmdRangeMouseRect = 30503,
    kCmdExportEps = 30504,
    kCmdExportFixedEps = 30505,
    kCmdRangeAspect = 30506,
    kCmdRangeAspectChange = 30507,
    kCmdExportEmf = 30508,
    kCmdRangeCoordinates = 30509,
    kCmdExportAs = 30510,
    kCmdGisExport = 30511,
    kCmdGisImport = 30512,

    kCmdExit = 30601,

    kCmdUserImport = 30700,

    // ＤＭ地形図編集
    kCmdDmBuildingDelete = 30701,
    // Each Restore id in this enum is its Delete id plus one, as with 30701 and 30702. The reverse
    // does not hold: the mark deletes and the region vertex delete have no Restore, and 30734,
    // 30784 and 30926 are other commands.
    kCmdDmBuildingRestore = 30702,
    kCmdDmBuildingMeasure = 30703,
    kCmdDmTextDelete = 30704,
    kCmdDmTextRestore = 30705,
    // These four sit between the shadow commands, which end at 30819, and the regulation commands,
    // which start at 30831. A range test over 30801 to 30835 would therefore catch map edits as
    // well.
    kCmdDmLineDelete = 30821,
    kCmdDmLineRestore = 30822,
    kCmdDmSymbolDelete = 30823,
    kCmdDmSymbolRestore = 30824,

    // ユーザマップ
    kCmdUserBuildingSolid = 30706,
    kCmdUserBuildingOrdinary = 30707,
    kCmdUserBuildingDelete = 30708,
    kCmdUserBuildingRestore = 30709,
    kCmdUserBuildingVertexMove = 30710,
    kCmdUserTextInput = 30711,
    kCmdUserFullWidthSymbol = 30712,
    kCmdUserTextDelete = 30713,
    kCmdUserTextRestore = 30714,
    kCmdUserTextMove = 30715,
    kCmdUserTextStyle = 30716,
    kCmdUserSerialNumbers = 30717,
    kCmdUserDecoratedSerialNumbers = 30718,
    kCmdUserArrowInput = 30721,
    kCmdUserArrowDelete = 30722,
    kCmdUserArrowRestore = 30723,
    kCmdUserArrowStyle = 30724,
    kCmdUserArrowVertexMove = 30725,
    kCmdUserArrowReshape = 30726,
    kCmdUserArrowMerge = 30727,
    kCmdUserMarkInput = 30731,
    kCmdUserMarkStyle = 30732,
    kCmdUserMarkDelete = 30733,
    kCmdUserMarkMove = 30734,
    kCmdUserShapeRect = 30741,
    kCmdUserShapePolygon = 30742,
    kCmdUserShapeDelete = 30743,
    kCmdUserShapeRestore = 30744,
    kCmdUserShapeStyle = 30745,
    kCmdUserShapeFromBuilding = 30746,
    kCmdUserShapeVertexMove = 30747,
    kCmdUserShapeRealRect = 30748,
    kCmdUserShapeRealRectSize = 30749,
    // Symbols are numbered from 30901 because the numbers after the user shapes, from 30750,
    // belong to the category map.
    kCmdUserSymbolInput = 30901,
    kCmdUserSymbolMultiInput = 30902,
    kCmdUserSymbolMove = 30903,
    kCmdUserSymbolStyle = 30904,
    kCmdUserSymbolDelete = 30905,
    kCmdUserSymbolRestore = 30906,

    // カテゴリーマップ
    kCmdCategoryImport = 30750,
    kCmdCategorySearch = 30751,
    kCmdInputCategory = 30752,
    kCmdShownCategories = 30753,
    kCmdCategoryKeyLink = 30754,
    kCmdCategoryAttributes = 30755,
    kCmdCategoryKindShape = 30756,
    kCmdCategoryKindText = 30757,
    kCmdCategoryKindMark = 30758,
    kCmdCategoryKindArrow = 30759,
    kCmdCategoryKindSymbol = 30760,
    // From here the category commands repeat the user map's in the same order. Text, arrow, mark
    // and shape ids are the user id plus 50, so 30711 becomes 30761 and 30749 becomes 30799.
    // Symbol ids are the user id plus 10, so 30901 becomes 30911. The user building commands,
    // 30706 to 30710, have no counterpart.
    kCmdCategoryTextInput = 30761,
    kCmdCategoryFullWidthSymbol = 30762,
    kCmdCategoryTextDelete = 30763,
    kCmdCategoryTextRestore = 30764,
    kCmdCategoryTextMove = 30765,
    kCmdCategoryTextStyle = 30766,
    kCmdCategorySerialNumbers = 30767,
    kCmdCategoryDecoratedSerialNumbers = 30768,
    kCmdCategoryArrowInput = 30771,
    kCmdCategoryArrowDelete = 30772,
    kCmdCategoryArrowRestore = 30773,
    kCmdCategoryArrowStyle = 30774,
    kCmdCategoryArrowVertexMove = 30775,
    kCmdCategoryArrowReshape = 30776,
    kCmdCategoryArrowMerge = 30777,
    kCmdCategoryMarkInput = 30781,
    kCmdCategoryMarkStyle = 30782,
    kCmdCategoryMarkDelete = 30783,
    kCmdCategoryMarkMove = 30784,
    kCmdCategoryShapeRect = 30791,
    kCmdCategoryShapePolygon = 30792,
    kCmdCategoryShapeDelete = 30793,
    kCmdCategoryShapeRestore = 30794,
    kCmdCategoryShapeStyle = 30795,
    kCmdCategoryShapeFromBuilding = 30796,
    kCmdCategoryShapeVertexMove = 30797,
    kCmdCategoryShapeRealRect = 30798,
    kCmdCategoryShapeRealRectSize = 30799,
    kCmdCategorySymbolInput = 30911,
    kCmdCategorySymbolMultiInput = 30912,
    kCmdCategorySymbolMove = 30913,
    kCmdCategorySymbolStyle = 30914,
    kCmdCategorySymbolDelete = 30915,
    kCmdCategorySymbolRestore = 30916,

    // 影響日影図
    kCmdShadowSite = 30801,
    kCmdShadowMainBuildings = 30802,
    kCmdShadowSurroundingBuildings = 30803,
    kCmdShadowTargetBuilding = 30804,
    kCmdShadowFlatTerrain = 30805,
    kCmdShadowCliffWall = 30806,
    kCmdShadowDate = 30807,
    kCmdShadowSiteEdgeH2H = 30808,
    kCmdShadowSiteEdge2H = 30809,
    kCmdShadowSiteEdgeH = 30810,
    kCmdShadowSiteEdgeNone = 30811,
    kCmdShadowMainEdgeH = 30812,
    kCmdShadowMainEdgeNone = 30813,
    kCmdShadowTimeDiagram = 30814,
    kCmdShadowHeightDiagram = 30815,
    kCmdShadowTimeHeightDiagram = 30816,
    kCmdShadowClearDiagram = 30817,
    kCmdShadowClearSettings = 30818,
    kCmdShadowForecast = 30819,
    // 規制日影図
    kCmdRegulationEqualTime = 30831,
    kCmdRegulationVerdict = 30832,
    kCmdRegulationPoints = 30833,
    kCmdRegulationEdgeWidths = 30834,
    kCmdRegulationErase = 30835,

    // 固有地域表示
    kCmdRegionDisplay = 30921,
    kCmdRegionNewOutline = 30922,
    kCmdRegionVertexMove = 30923,
    kCmdRegionVertexJoin = 30924,
    kCmdRegionVertexDelete = 30925,
    kCmdRegionInsertPoints = 30926,
    kCmdRegionShowOutline = 30927,
    kCmdRegionHideOutline = 30928,

    // Toolbar commands: navigation
    kCmdZoomIn = 31001,
    kCmdZoomOut = 31002,
    kCmdZoomRect = 31003,
    // The nine ids from here to 31012 form a three by three grid, read row by row, with
    // kCmdCentreOn in the middle. Taking 31004 from kCmdScrollRight (31009) gives 5, which is row
    // 1, column 2. Inserting an id among them would break that pattern.
    kCmdScrollUpLeft = 31004,
    kCmdScrollUp = 31005,
    kCmdScrollUpRight = 31006,
    kCmdScrollLeft = 31007,
    kCmdCentreOn = 31008,
    kCmdScrollRight = 31009,
    kCmdScrollDownLeft = 31010,
    kCmdScrollDown = 31011,
    kCmdScrollDownRight = 31012,
    kCmdRotate = 31101,
    kCmdRotateReset = 31102,
    kCmdWholeMap = 31103,
    kCmdRedraw = 31104,
    kCmdScaleDenominator = 31105,
    kCmdNavigationRates = 31106,

    // Toolbar commands: display switches and tools
    kCmdBuildingsSwitch = 31201,
    kCmdLayerEmphasis = 31202,
    kCmdTransitionScale = 31203,
    kCmdUserDataSwitch = 31204,
    kCmdSimpleLegend = 31205,
    kCmdLegendPosition = 31206,
    // The numbering skips 31207 and 31209, so this block cannot be walked by counting upwards.
    kCmdCategoryKeySwitch = 31208,
    kCmdEdgeNorthAngle = 31210,
    kCmdTwoPointNorthAngle = 31211,
    kCmdDragScroll = 31212,
    kCmdDragZoom = 31213,
    kCmdCentreCoordinates = 31214,
    kCmdWorldGeodetic = 31215,

    // Toolbar commands: measurement
    kCmdMeasureDistance = 31301,
    kCmdMeasureArea = 31302,
    kCmdMeasureAngle = 31303,
    kCmdShowCoordinates = 31304,

    // Toolbar commands: clipping and white-out
    kCmdClipCircle = 31401,
    // Circle, rectangle and polygon each take a pair of ids, the odd one for clipping and the even
    // one for white-out. The reset at 31407 is odd too but belongs to no pair.
    kCmdWhiteOutCircle = 31402,
    kCmdClipRect = 31403,
    kCmdWhiteOutRect = 31404,
    kCmdClipPolygon = 31405,
    kCmdWhiteOutPolygon = 31406,
    kCmdClipReset = 31407,

    // Framework commands
    kCmdFileNew = 57600,
    kCmdFileOpen = 57601,
    kCmdPrintSetup = 57606,
    kCmdPrint = 57607,
    kCmdPrintPreview = 57609,
    kCmdUndo = 57643,
    kCmdRedo = 57644,
    kCmdAbout = 57664,
};

// String table ids that are not commands.
enum StringId : int {
    // The string table is keyed by command ids as well, so a value here must not equal a
    // CommandId. 2, 57344 and 57345 lie outside both 30001 to 31407 and 57600 to 57664.
    kStrDocumentTemplate = 2,
    kStrAppTitle = 57344,
    kStrIdlePrompt = 57345,
};

// Dialog template ids of the window shell.
enum ShellDialogId : int {
    kDlgAbout = 100,
    kDlgProductDescription = 105,
};

// Controls of dialog 105.
enum ProductDescriptionControl : int {
    // Must differ from the ids of the OK and Cancel buttons in the same template, since a control
    // is told apart by its id.
    kCtlProductList = 1015,
};

} // namespace solvane
