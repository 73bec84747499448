export { OrnamentDisplay, type OrnamentDisplayProps } from './OrnamentDisplay';
export { TitleWithOrnaments, type TitleWithOrnamentsProps } from './TitleWithOrnaments';
export { resolvePositionSize, type Ornamentation, type OrnamentPosition } from './ornamentation';
export { OrnamentPicker, type OrnamentPickerProps } from './OrnamentPicker';
export { OrnamentPickerPanel, type OrnamentPickerPanelProps } from './OrnamentPickerPanel';
export { OrnamentThumb } from './OrnamentThumb';
export { popupPlacement, type Placement } from './pickerModel';
export { useOrnamentCatalogue, loadOrnamentCatalogue, ensureOrnamentCatalogue } from './catalogue';
export type { OrnamentRecord, OrnamentCatalogue, OrnamentDisplayEntry } from './types';
