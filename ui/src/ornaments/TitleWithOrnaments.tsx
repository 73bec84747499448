import type { CSSProperties, ReactNode } from 'react';
import { OrnamentDisplay } from './OrnamentDisplay';
import {
  flag,
  resolvePositionSize,
  text,
  type Ornamentation,
  type OrnamentPosition,
} from './ornamentation';

const JUSTIFY: Record<string, CSSProperties['justifyContent']> = {
  left: 'flex-start',
  center: 'center',
  right: 'flex-end',
};
const ALIGN_ITEMS: Record<string, CSSProperties['alignItems']> = {
  top: 'flex-start',
  middle: 'center',
  bottom: 'flex-end',
};

export interface TitleWithOrnamentsProps {
  title: ReactNode;
  /** The title line of a stacked heading, below the label line. */
  secondLine?: ReactNode;
  ornamentation: Ornamentation;
  className?: string;
  style?: CSSProperties;
}

/** A heading with its ornaments above, beside and below it, as previews show it. */
export function TitleWithOrnaments({
  title,
  secondLine,
  ornamentation: o,
  className,
  style,
}: TitleWithOrnamentsProps) {
  const horizontal = text(o.ornamentHorizontalAlignment) ?? 'center';
  const vertical = text(o.ornamentVerticalAlignment) ?? 'middle';
  const textAlign = (horizontal in JUSTIFY ? horizontal : 'center') as CSSProperties['textAlign'];
  const ornament = (position: OrnamentPosition, extra?: CSSProperties) => {
    const id = text(o[`ornament${position}`]);
    if (!id) return null;
    return (
      <OrnamentDisplay
        id={id}
        size={resolvePositionSize(o, position)}
        inline={position === 'Left' || position === 'Right'}
        flipH={flag(o[`ornament${position}FlipH`])}
        flipV={flag(o[`ornament${position}FlipV`])}
        style={extra}
        className={`title-ornament-${position.toLowerCase()}`}
      />
    );
  };
  return (
    <div className={className} style={{ textAlign, ...style }}>
      {ornament('Above', { marginBottom: text(o.ornamentSpacingBelow) ?? '8pt' })}
      <div
        style={{
          display: 'flex',
          justifyContent: JUSTIFY[horizontal] ?? 'center',
          alignItems: ALIGN_ITEMS[vertical] ?? 'center',
        }}
      >
        {ornament('Left', { marginRight: text(o.ornamentSpacingLeft) ?? '0.75em' })}
        <span className="title-with-ornaments-text">{title}</span>
        {ornament('Right', { marginLeft: text(o.ornamentSpacingRight) ?? '0.75em' })}
      </div>
      {secondLine !== undefined && secondLine !== null && <div>{secondLine}</div>}
      {ornament('Below', { marginTop: text(o.ornamentSpacingAbove) ?? '8pt' })}
    </div>
  );
}
