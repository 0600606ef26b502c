// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax.
#ifndef TAVEL07_H
#define TAVEL07_H

// Gives C51 code a name for each special function register, so an ordinary C read or assignment
// becomes a direct access to that address. The addresses run without a gap from 0x80 to 0xD3, one
// name to each, so a register added here must take an address outside that range.
sfr P0      = 0x80;
sfr P0IO    = 0x81;
sfr P0PU    = 0x82;
sfr P0OD    = 0x83;
// Up to P6OD each port takes four addresses in the order data, IO, PU, OD, so port n starts at
// 0x80 + 4 * n; port 3 gives 0x8C.
sfr P1      = 0x84;
sfr P1IO    = 0x85;
sfr P1PU    = 0x86;
sfr P1OD    = 0x87;
sfr P2      = 0x88;
sfr P2IO    = 0x89;
sfr P2PU    = 0x8A;
sfr P2OD    = 0x8B;
sfr P3      = 0x8C;
sfr P3IO    = 0x8D;
sfr P3PU    = 0x8E;
sfr P3OD    = 0x8F;
sfr P4      = 0x90;
sfr P4IO    = 0x91;
sfr P4PU    = 0x92;
sfr P4OD    = 0x93;
sfr P5      = 0x94;
sfr P5IO    = 0x95;
sfr P5PU    = 0x96;
sfr P5OD    = 0x97;
sfr P6      = 0x98;
sfr P6IO    = 0x99;
sfr P6PU    = 0x9A;
sfr P6OD    = 0x9B;
sfr P0DB    = 0x9C;
sfr P1DB    = 0x9D;
sfr P0FSR   = 0x9E;
sfr P2FSR   = 0x9F;
sfr P3FSR   = 0xA0;
sfr P4FSR   = 0xA1;
sfr P5FSRH  = 0xA2;
sfr P5FSRL  = 0xA3;
sfr P6FSR   = 0xA4;
sfr OSCCR   = 0xA5;
sfr SCCR    = 0xA6;
sfr BITCR   = 0xA7;
sfr PLLCR   = 0xA8;
sfr IE      = 0xA9;
sfr IE1     = 0xAA;
sfr IE2     = 0xAB;
sfr IE3     = 0xAC;
sfr LVRCR   = 0xAD;
sfr LVICR   = 0xAE;
sfr BUZCR   = 0xAF;
sfr BUZDR   = 0xB0;
sfr EIPOL   = 0xB1;
sfr KPOL0   = 0xB2;
sfr KPOL1   = 0xB3;
sfr LCDCRH  = 0xB4;
sfr LCDCRL  = 0xB5;
sfr LCDCCR  = 0xB6;
sfr SIOCR   = 0xB7;
sfr SIOPS   = 0xB8;
sfr T0CR    = 0xB9;
sfr T0DR    = 0xBA;
sfr T1CR    = 0xBB;
sfr T1DRH   = 0xBC;
sfr T1DRL   = 0xBD;
sfr CARCR   = 0xBE;
sfr T2CR    = 0xBF;
sfr T2DR    = 0xC0;
sfr T3CR    = 0xC1;
sfr T3DR    = 0xC2;
sfr UARTCR1 = 0xC3;
sfr UARTCR2 = 0xC4;
sfr UARTCR3 = 0xC5;
sfr UARTBD  = 0xC6;
sfr UARTST  = 0xC7;
sfr UARTDR  = 0xC8;
sfr WDTDR   = 0xC9;
sfr WDTCR   = 0xCA;
sfr WTCR    = 0xCB;
sfr WTDR    = 0xCC;
sfr SP      = 0xCD;
sfr DPL     = 0xCE;
sfr DPH     = 0xCF;
sfr PCON    = 0xD0;
sfr PSW     = 0xD1;
sfr ACC     = 0xD2;
sfr B       = 0xD3;

sbit EA      = IE^7;

// Has no semicolon of its own; the caller writes it.
#define cli()   EA = 0
#define sei()   EA = 1

#endif
