// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Lumbra05 part writes or reads.
#ifndef LUMBRA05_H
#define LUMBRA05_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0      = 0x80;
sfr P0IO    = 0x84;
sfr P0PU    = 0x85;
sfr P0OD    = 0x86;
// From here each port takes four addresses in the order data, IO, PU, OD, so port n starts at 0x84
// + 4n: P1 at 0x88, P7 at 0xA0. Port 0 is the exception, with its data register at 0x80.
sfr P1      = 0x88;
sfr P1IO    = 0x89;
sfr P1PU    = 0x8A;
sfr P1OD    = 0x8B;
// Only a data register on a multiple of eight allows sbit pins. That holds for P0, P1, P3, P5 and
// P7; P2, P4 and P6, at 0x8C, 0x94 and 0x9C, need byte masks.
sfr P2      = 0x8C;
sfr P2IO    = 0x8D;
sfr P2PU    = 0x8E;
sfr P2OD    = 0x8F;
sfr P3      = 0x90;
sfr P3IO    = 0x91;
sfr P3PU    = 0x92;
sfr P3OD    = 0x93;
sfr P4      = 0x94;
sfr P4IO    = 0x95;
sfr P4PU    = 0x96;
sfr P4OD    = 0x97;
sfr P5      = 0x98;
sfr P5IO    = 0x99;
sfr P5PU    = 0x9A;
sfr P5OD    = 0x9B;
sfr P6      = 0x9C;
sfr P6IO    = 0x9D;
sfr P6PU    = 0x9E;
sfr P6OD    = 0x9F;
sfr P7      = 0xA0;
sfr P7IO    = 0xA1;
sfr P7PU    = 0xA2;
sfr P7OD    = 0xA3;
sfr P36DB   = 0xA4;
sfr P4DB    = 0xA5;
sfr P0FSR   = 0xA6;
sfr P1FSR   = 0xA7;
sfr P2FSR   = 0xA9;
sfr P3FSRH  = 0xAA;
sfr P3FSRL  = 0xAB;
sfr P4FSRH  = 0xAC;
sfr P4FSRL  = 0xAD;
sfr P5FSR   = 0xAE;
sfr P6FSR   = 0xAF;
// 0xB0 is P3 on a standard 8051. Here P3 is at 0x90 and this register has the address.
sfr P7FSR   = 0xB0;
sfr XTFLSR  = 0xB1;
sfr BUZCR   = 0xB2;
sfr BUZDR   = 0xB3;
sfr UARTCR1 = 0xB4;
sfr UARTCR2 = 0xB5;
sfr UARTCR3 = 0xB6;
sfr UARTBD  = 0xB7;
sfr UARTST  = 0xB8;
sfr UARTDR  = 0xB9;
sfr OSCCR   = 0xBA;
sfr BITCR   = 0xBB;
sfr LIFSR   = 0xBC;
sfr SCCR    = 0xBD;
sfr ADCCRL  = 0xBE;
sfr ADCCRH  = 0xBF;
sfr ADCDRH  = 0xC0;
sfr ADCDRL  = 0xC1;
sfr IE1     = 0xC2;
sfr IE2     = 0xC3;
sfr IE3     = 0xC4;
sfr LVRCR   = 0xC5;
sfr LVICR   = 0xC6;
sfr EIPOL1L = 0xC7;
// EIPOL1L precedes EIPOL1H, while the LCDCR pair just below has its high byte first.
sfr EIPOL1H = 0xC8;
sfr EIPOL0  = 0xC9;
sfr LCDCRH  = 0xCA;
sfr LCDCRL  = 0xCB;
sfr LCDCCR  = 0xCC;
sfr T0CR    = 0xCD;
sfr T0DR    = 0xCE;
sfr T1CR    = 0xCF;
sfr T1DRH   = 0xD1;
sfr T1DRL   = 0xD2;
sfr CARCR   = 0xD3;
sfr T2CRH   = 0xD4;
sfr T2CRL   = 0xD5;
sfr T2ADRH  = 0xD6;
sfr T2ADRL  = 0xD7;
sfr T2BDRH  = 0xD8;
sfr T2BDRL  = 0xD9;
sfr T3CRH   = 0xDA;
sfr T3CRL   = 0xDB;
sfr T3ADRH  = 0xDC;
sfr T3ADRL  = 0xDD;
sfr T3BDRH  = 0xDE;
sfr T3BDRL  = 0xDF;
// ITDRL comes before ITDRH, unlike the timer data pairs above, which put the high byte first.
// Swapping the halves would turn 0x0102 into 0x0201.
sfr ITDRL   = 0xE1;
sfr ITDRH   = 0xE2;
sfr ITCRH   = 0xE3;
sfr WDTDR   = 0xE4;
sfr WDTCR   = 0xE5;
sfr WTCR    = 0xE6;
sfr WTDR    = 0xE7;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
// Expands to a plain assignment to the EA bit, so the name can be used only where EA and IE from
// this header are visible.
#define sei()   EA = 1

#endif
