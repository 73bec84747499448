import { NodeViewWrapper, type ReactNodeViewProps } from '@tiptap/react';
import { OrnamentDisplay } from '../ornaments/OrnamentDisplay';

/** An ornament node drawn as the ornament itself, at its size and alignment. */
export function OrnamentNodeView({ node }: ReactNodeViewProps) {
  const inline = node.type.name === 'ornamentInline';
  const attrs = node.attrs as { ornamentId?: unknown; ornamentSize?: unknown; align?: unknown };
  const id = typeof attrs.ornamentId === 'string' ? attrs.ornamentId : '';
  const size = typeof attrs.ornamentSize === 'number' ? attrs.ornamentSize : 1;
  const align = typeof attrs.align === 'string' ? attrs.align : 'center';
  return (
    <NodeViewWrapper
      as={inline ? 'span' : 'div'}
      className={inline ? 'ornament-inline-view' : 'ornament-block-view'}
      data-align={inline ? undefined : align}
      data-ornament-id={id}
      contentEditable={false}
    >
      <OrnamentDisplay id={id} size={size} inline showMissing />
    </NodeViewWrapper>
  );
}
